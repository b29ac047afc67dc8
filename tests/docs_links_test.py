#!/usr/bin/env python3
"""Every link between the project's pages leads somewhere: each relative link of a Markdown file
(the README, CONTRIBUTING.md, the pages under docs/) names a file or folder that exists, and its
anchor, if it has one, a heading of that page. And every page of docs/ that a file names in its
text (a check's message that sends a player to docs/players/log.md, a comment) exists, with its
anchor.

    docs_links_test.py SOURCE_DIR
"""
import os
import re
import sys

ROOT = sys.argv[1]
LINK = re.compile(r'\[(?:[^\[\]]|\[[^\]]*\])*\]\(([^)\s]+)\)')
CODE_SPAN = re.compile(r'`[^`]*`')
PAGE_NAMED = re.compile(r'\bdocs/(?:players|maintainers)/[\w.-]+\.md(?:#[\w-]+)?')
SKIPPED = ('build', 'dist', '.git')


def files(suffixes=None):
    """The project's files below ROOT, as paths relative to it, but the build's and git's."""
    for top, folders, names in os.walk(ROOT):
        rel = os.path.relpath(top, ROOT)
        if rel == '.':
            folders[:] = [f for f in folders if not f.startswith(SKIPPED)]
        folders[:] = [f for f in folders if not f.startswith('.')]
        for name in sorted(names):
            if suffixes is None or name.endswith(suffixes):
                yield os.path.normpath(os.path.join(rel, name))


def slug(heading):
    """The anchor a Markdown renderer (GitHub's) gives a heading: lower case, punctuation dropped
    but - and _, blanks made -."""
    text = re.sub(r'[`*]', '', heading.strip()).lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def outside_code(text):
    """Each line of a Markdown text with its line number, fenced code and code spans left out."""
    fenced = False
    for number, line in enumerate(text.split('\n'), start=1):
        if line.strip().startswith('```'):
            fenced = not fenced
            continue
        if not fenced:
            yield number, CODE_SPAN.sub('', line)


anchors_of = {}


def anchors(path):
    """The anchors of the Markdown file at path (relative to ROOT)."""
    if path not in anchors_of:
        seen = {}
        found = set()
        with open(os.path.join(ROOT, path), encoding='utf-8') as f:
            for _, line in outside_code(f.read()):
                match = re.match(r'^#{1,6} (.*)$', line)
                if match:
                    base = slug(match.group(1))
                    count = seen.get(base, 0)
                    seen[base] = count + 1
                    found.add(base if count == 0 else f'{base}-{count}')
        anchors_of[path] = found
    return anchors_of[path]


def problem_of(target, here):
    """Why target (a link's target, or a page's path with its anchor) leads nowhere from the file
    here (relative to ROOT, or None for a path from ROOT), or None."""
    path, _, anchor = target.partition('#')
    if path:
        base = os.path.dirname(here) if here else ''
        path = os.path.normpath(os.path.join(base, path))
        if path.startswith('..') or not os.path.exists(os.path.join(ROOT, path)):
            return f'{target}: there is no {path}'
    else:
        path = here
    if anchor:
        if not path.endswith('.md') or os.path.isdir(os.path.join(ROOT, path)):
            return f'{target}: an anchor in {path}, which is no page'
        if anchor not in anchors(path):
            return f'{target}: {path} has no heading whose anchor is #{anchor}'
    return None


def main():
    problems = []
    links = 0
    for page in files(('.md',)):
        with open(os.path.join(ROOT, page), encoding='utf-8') as f:
            text = f.read()
        for number, line in outside_code(text):
            for target in LINK.findall(line):
                if re.match(r'^[a-z]+:', target):
                    continue  # a web address: not the project's to hold
                links += 1
                problem = problem_of(target, page)
                if problem:
                    problems.append(f'{page}:{number}: {problem}')
    named = 0
    for name in files():
        try:
            with open(os.path.join(ROOT, name), encoding='utf-8') as f:
                text = f.read()
        except (UnicodeDecodeError, OSError):
            continue  # not text
        for number, line in enumerate(text.split('\n'), start=1):
            for target in PAGE_NAMED.findall(line):
                named += 1
                problem = problem_of(target, None)
                if problem:
                    problems.append(f'{name}:{number}: names {problem}')
    for problem in problems:
        print(f'FAIL: {problem}')
    if links == 0 or named == 0:
        print(f'FAIL: {links} links between the pages and {named} pages named in the files: '
              'the test read none of one kind')
        return 1
    if problems:
        return 1
    print(f'{links} links between the pages and {named} pages named in the files lead somewhere')
    return 0


if __name__ == '__main__':
    sys.exit(main())
