#!/usr/bin/env python3
"""HolvaneCheck.txt from the players' page on the settings check, docs/players/settings-check.md:
one text, which the web shows as the page and the archive carries as plain text (and
HolvaneCheck.exe --help prints).

    player_text.py --release 2.5 PAGE TEXT HEADER

writes TEXT (Windows line ends, for Notepad) and HEADER (the text as the C++ constant kPlayerText),
each only when its bytes change. The page is Markdown of a few kinds only, so that it reads as
well in Notepad as on the web: a title (#), sections (##), paragraphs, lists (- or 1.) that may
hold paragraphs, code and lists of their own, fenced code, and in a line `code`, **bold**, *a
stress* and [links](...), which keep their text. Anything else (a table, a quote, HTML, a deeper
heading) is refused with its line, as is a line of text wider than an 80-column console, a
character outside ASCII (which every console code page shows alike) and an archive of another
release than --release.
"""
import argparse
import re
import sys

WIDTH = 72    # the text's paragraphs wrap here, as a reader's editor shows them
LIMIT = 79    # no line reaches the last column of an 80-column console
KEEP = '\0'   # a blank that does not break: inside a code span that fits a line


class PageError(Exception):
    def __init__(self, line, message):
        super().__init__(f'line {line}: {message}')


FENCE = re.compile(r'^```[\w-]*$')
ITEM = re.compile(r'^(- |\d+\. )')
LINK = re.compile(r'\[([^\]]*)\]\([^)\s]*\)')
REFUSED = [
    (re.compile(r'^\s*\|'), 'a table, which plain text cannot show: write a list'),
    (re.compile(r'^\s*>'), 'a quote'),
    (re.compile(r'^\s*<'), 'HTML'),
    (re.compile(r'^#{3,} '), 'a heading below a section (###): use ## or a paragraph'),
    (re.compile(r'^(\s*)[*+] '), 'a list item marked * or +: mark it with -'),
]


def inline(text, number):
    """The words of a line's text as plain text: code spans, stress and links keep their text.
    The blanks of a code span that fits a line become KEEP, so that a path stays whole."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text) and not text[i + 1].isalnum():
            out.append(text[i + 1])
            i += 2
        elif c == '`':
            end = text.find('`', i + 1)
            if end < 0:
                raise PageError(number, 'a code span without its closing `')
            span = text[i + 1:end]
            out.append(span.replace(' ', KEEP) if len(span) <= WIDTH else span)
            i = end + 1
        elif c == '[' and LINK.match(text, i):
            link = LINK.match(text, i)
            out.append(inline(link.group(1), number))
            i = link.end()
        elif c == '*':
            i += 2 if text.startswith('**', i) else 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def wrap(words, first, rest, width=WIDTH):
    """words filled into lines of width columns, the first line beginning with first, the others
    with rest (an indent of as many blanks). A word wider than a line stands on a line alone."""
    lines = []
    line = first
    empty = True
    for word in words:
        if not empty and len(line) + 1 + len(word) > width:
            lines.append(line)
            line, empty = rest, True
        line += word if empty else ' ' + word
        empty = False
    lines.append(line)
    return [l.replace(KEEP, ' ').rstrip() for l in lines]


def paragraph(lines, indent, marker=''):
    """lines ((number, text) pairs) as one paragraph, wrapped; marker begins its first line."""
    text = ' '.join(line.strip() for _, line in lines)
    words = inline(text, lines[0][0]).split()
    return wrap(words, ' ' * indent + marker, ' ' * (indent + len(marker)))


def starts_block(line):
    return line.startswith('#') or FENCE.match(line) or ITEM.match(line) or \
        any(pattern.match(line) for pattern, _ in REFUSED)


def item_body(lines, i, marker):
    """The lines of the list item that begins at lines[i], taken out of its indent, and the index
    of the line after them."""
    body = [(lines[i][0], lines[i][1][len(marker):])]
    end = i + 1
    while end < len(lines):
        number, text = lines[end]
        if text.strip() == '':
            body.append((number, ''))
        elif text.startswith(' ' * len(marker)):
            body.append((number, text[len(marker):]))
        elif body[-1][1] != '' and not ITEM.match(text):
            # Markdown would take it into the item; say so rather than guess.
            raise PageError(number, f'a line that goes on with a list item: indent it by '
                                    f'{len(marker)} blanks')
        else:
            break
        end += 1
    while body[-1][1] == '':
        body.pop()
        end -= 1
    return body, end


def item(body, indent, marker):
    """A list item's text: its first paragraph beside the marker, the rest below, indented."""
    j = 0
    while j < len(body) and body[j][1].strip() != '' and not (j and starts_block(body[j][1])):
        j += 1
    if FENCE.match(body[0][1]) or ITEM.match(body[0][1]):
        raise PageError(body[0][0], 'a list item that begins with no text of its own')
    out = paragraph(body[:j], indent, marker)
    rest = blocks(body[j:], indent + len(marker))
    if rest:
        if body[j][1] == '':
            out.append('')
        out += rest
    return out


def blocks(lines, indent):
    """The text of lines ((number, text) pairs, already taken out of any list item's indent),
    indent blanks in; blocks are parted by one blank line, sections by two."""
    out = []

    def gap():
        if out and out[-1] != '':
            out.append('')

    i = 0
    while i < len(lines):
        number, line = lines[i]
        if line.strip() == '':
            i += 1
            continue
        for pattern, what in REFUSED:
            if pattern.match(line):
                raise PageError(number, what)
        if line.startswith(' '):
            raise PageError(number, 'an indented line that belongs to no list item')
        if line.startswith('# '):
            if out or indent:
                raise PageError(number, 'a title (#) after the page has begun: use ##')
            title = inline(line[2:], number).replace(KEEP, ' ')
            out += [title, '=' * len(title)]
            i += 1
        elif line.startswith('## '):
            if indent:
                raise PageError(number, 'a section (##) inside a list item')
            heading = inline(line[3:], number).replace(KEEP, ' ')
            while out and out[-1] == '':
                out.pop()
            out += ['', '', heading, '-' * len(heading)]
            i += 1
        elif line.startswith('#'):
            raise PageError(number, 'a heading needs a blank after its #')
        elif FENCE.match(line):
            end = i + 1
            while end < len(lines) and lines[end][1].rstrip() != '```':
                end += 1
            if end == len(lines):
                raise PageError(number, 'a code block without its closing ```')
            gap()
            out += [(' ' * (indent + 2) + code).rstrip() for _, code in lines[i + 1:end]]
            i = end + 1
        elif ITEM.match(line):
            gap()
            while True:
                marker = ITEM.match(lines[i][1]).group(1)
                body, end = item_body(lines, i, marker)
                out += item(body, indent, marker)
                following = end
                while following < len(lines) and lines[following][1].strip() == '':
                    following += 1
                if following == len(lines) or not ITEM.match(lines[following][1]):
                    i = end
                    break
                if following > end:
                    out.append('')  # the items stand apart, as on the page
                i = following
        else:
            end = i + 1
            while end < len(lines) and lines[end][1].strip() != '' and \
                    not starts_block(lines[end][1]):
                end += 1
            gap()
            out += paragraph(lines[i:end], indent)
            i = end
        gap()
    while out and out[-1] == '':
        out.pop()
    return out


def convert(page, release):
    """The plain text of page, the Markdown text of the players' page."""
    lines = list(enumerate(page.replace('\r\n', '\n').split('\n'), start=1))
    for number, line in lines:
        bad = next((c for c in line if ord(c) > 126 or (ord(c) < 32 and c != '\t')), None)
        if bad is not None:
            raise PageError(number, f'the character U+{ord(bad):04X}, outside ASCII: the text '
                                    'is ASCII, which every console shows alike; name it (U+00A0)')
        if '\t' in line:
            raise PageError(number, 'a tab: indent with blanks')
        for other in re.findall(r'Holvane[- ](\d+\.\d+)', line):
            if other != release:
                raise PageError(number, f'names the archive of Holvane {other}; this is '
                                        f'{release}')
    text = blocks(lines, 0)
    for line in text:
        if len(line) > LIMIT:
            raise PageError(_source_line(lines, line),
                            f'gives a line of {len(line)} columns, wider than {LIMIT}: {line}')
    return '\n'.join(text) + '\n'


def _source_line(lines, produced):
    """The page's line a produced line most likely came from, to say where to shorten it."""
    words = produced.split()
    for number, line in lines:
        if words and words[0] in line:
            return number
    return 1


def write_if_changed(path, data):
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, 'wb') as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--release', required=True)
    parser.add_argument('page')
    parser.add_argument('text')
    parser.add_argument('header')
    args = parser.parse_args()
    try:
        with open(args.page, encoding='utf-8') as f:
            page = f.read()
        text = convert(page, args.release)
    except (OSError, UnicodeDecodeError) as error:
        print(f'player_text.py: cannot read {args.page}: {error}', file=sys.stderr)
        return 1
    except PageError as error:
        print(f'{args.page}: {error}', file=sys.stderr)
        return 1
    if ')player"' in text:
        print(f'{args.page}: holds )player", which ends the C++ string', file=sys.stderr)
        return 1
    write_if_changed(args.text, text.replace('\n', '\r\n').encode('ascii'))
    write_if_changed(args.header, (
        '// Made by holvane_check/player_text.py from docs/players/settings-check.md.\n'
        '#pragma once\n\n'
        f'inline constexpr const char* kPlayerText = R"player({text})player";\n').encode('ascii'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
