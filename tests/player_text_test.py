#!/usr/bin/env python3
"""holvane_check/player_text.py, which makes HolvaneCheck.txt from the players' page on the check:
small pages of each kind it takes, made into the text a player reads in Notepad (paragraphs at 72
columns, a code span that fits kept whole, lists as the page parts them, code as written); what
it refuses, with the page's line; the files it writes; and the real page, which must make a text
within its rules.

    player_text_test.py SOURCE_DIR WORK_FOLDER
"""
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import unittest

SOURCE, WORK = sys.argv[1], sys.argv[2]
MAKER = os.path.join(SOURCE, 'holvane_check', 'player_text.py')
PAGE = os.path.join(SOURCE, 'docs', 'players', 'settings-check.md')
spec = importlib.util.spec_from_file_location('player_text', MAKER)
player_text = importlib.util.module_from_spec(spec)
spec.loader.exec_module(player_text)


def release():
    """The release of SFSEPlugin/PluginInfo.h, as the build passes it."""
    with open(os.path.join(SOURCE, 'SFSEPlugin', 'PluginInfo.h'), encoding='utf-8') as f:
        text = f.read()
    major = re.search(r'#define HOLVANE_VERSION_MAJOR (\d+)', text).group(1)
    minor = re.search(r'#define HOLVANE_VERSION_MINOR (\d+)', text).group(1)
    return f'{major}.{minor}'


RELEASE = release()
SEVEN = ' '.join(['abcdefgh'] * 7)  # 62 columns: seven words of eight and six blanks

# name, page, the text it makes
MADE = [
    ('a title and a paragraph',
     '# Title\n\nOne two.\nThree.\n',
     'Title\n=====\n\nOne two. Three.\n'),
    ('a line of 72 columns stays whole',
     SEVEN + ' abcdefghi\n',
     SEVEN + ' abcdefghi\n'),
    ('a line of 73 columns wraps',
     SEVEN + ' abcdefghij\n',
     SEVEN + '\nabcdefghij\n'),
    ('a section: two blank lines above, its line beneath',
     '# T\n\nText.\n\n## A section\n\nMore.\n',
     'T\n=\n\nText.\n\n\nA section\n---------\n\nMore.\n'),
    ('a code span that fits stays whole on its line',
     'abcdefgh ' * 6 + 'the `Documents\\My Games\\Starfield` folder\n',
     'abcdefgh ' * 6 + 'the\nDocuments\\My Games\\Starfield folder\n'),
    ('a code span wider than a line breaks at its blanks',
     '`' + ' '.join(['abcdefghij'] * 7) + '` end\n',
     ' '.join(['abcdefghij'] * 6) + '\nabcdefghij end\n'),
    ('links, stress and escapes keep their text',
     'See [the log](log.md#where-it-is), **not** *this*, \\*a star\\* and [Settings].\n',
     'See the log, not this, *a star* and [Settings].\n'),
    ('a tight list stays tight, its lines wrapped beside the marker',
     '- one\n- ' + SEVEN + ' abcdefgh\n  more\n',
     '- one\n- ' + SEVEN + '\n  abcdefgh more\n'),
    ('a loose list keeps its blank lines',
     '- one\n\n- two\n',
     '- one\n\n- two\n'),
    ('a numbered item with code and a paragraph of its own',
     '1. Do this:\n\n   ```\n   a  b   c\n   ```\n\n   Then that.\n\n2. Next.\n',
     '1. Do this:\n\n     a  b   c\n\n   Then that.\n\n2. Next.\n'),
    ('code as written, blanks and all, two columns in',
     'Text:\n\n```sh\ncd "a  b"   # c\n```\n',
     'Text:\n\n  cd "a  b"   # c\n'),
    ('Windows line ends read as any',
     '# T\r\n\r\nA\r\nb.\r\n',
     'T\n=\n\nA b.\n'),
    ('an archive of this release',
     f'Unpack Holvane-{RELEASE}-settings-check.zip (Holvane {RELEASE}).\n',
     f'Unpack Holvane-{RELEASE}-settings-check.zip (Holvane {RELEASE}).\n'),
    ('a code line of 79 columns',
     '```\n' + 'x' * 77 + '\n```\n',
     '  ' + 'x' * 77 + '\n'),
]

# name, page, what the refusal says, the line it names
REFUSED = [
    ('a table', 'Text.\n\n| a | b |\n|---|---|\n', 'a table', 3),
    ('a character outside ASCII', 'One.\nA curly \u201cquote\u201d.\n', 'U+201C', 2),
    ('a heading below a section', '## A\n\n### B\n', 'a heading below a section', 3),
    ('a quote', '> quoted\n', 'a quote', 1),
    ('HTML', '<b>bold</b>\n', 'HTML', 1),
    ('a list item marked *', '* one\n', 'mark it with -', 1),
    ('a tab', 'One\ttwo\n', 'a tab', 1),
    ('a code block left open', 'Text.\n\n```\ncode\n', 'without its closing', 3),
    ('a code span left open', 'A `span.\n', 'without its closing `', 1),
    ('an item that goes on without its indent', '- one\ntwo\n', 'indent it by 2 blanks', 2),
    ('a code line of 80 columns', 'Text.\n\n```\n' + 'x' * 78 + '\n```\n', '80 columns', 4),
    ('an archive of another release', 'Unpack Holvane-0.9.zip.\n', 'Holvane 0.9', 1),
    ('a title after the page has begun', 'Text.\n\n# Title\n', 'a title', 3),
]


class Made(unittest.TestCase):
    def test_each_kind_of_page(self):
        for name, page, text in MADE:
            with self.subTest(name):
                self.assertEqual(player_text.convert(page, RELEASE), text)

    def test_what_it_refuses_with_the_line(self):
        for name, page, says, line in REFUSED:
            with self.subTest(name):
                with self.assertRaises(player_text.PageError) as refused:
                    player_text.convert(page, RELEASE)
                self.assertIn(says, str(refused.exception))
                self.assertTrue(str(refused.exception).startswith(f'line {line}: '),
                                str(refused.exception))


class Files(unittest.TestCase):
    def setUp(self):
        self.folder = os.path.join(WORK, 'files')
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.page = os.path.join(self.folder, 'page.md')
        self.text = os.path.join(self.folder, 'HolvaneCheck.txt')
        self.header = os.path.join(self.folder, 'HelpText.h')

    def make(self, page):
        with open(self.page, 'w', encoding='utf-8') as f:
            f.write(page)
        return subprocess.run([sys.executable, MAKER, '--release', RELEASE, self.page, self.text,
                               self.header], capture_output=True, text=True)

    def test_the_text_for_notepad_and_the_header_for_help(self):
        made = self.make('# T\n\nA "quoted" line.\n')
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(self.text, 'rb') as f:
            self.assertEqual(f.read(), b'T\r\n=\r\n\r\nA "quoted" line.\r\n')
        with open(self.header, encoding='ascii') as f:
            self.assertIn('kPlayerText = R"player(T\n=\n\nA "quoted" line.\n)player";', f.read())

    def test_files_whose_bytes_stay_are_not_written_again(self):
        # Else every configure step would build HolvaneCheck.exe and its archive again.
        self.assertEqual(self.make('Same.\n').returncode, 0)
        for path in (self.text, self.header):
            os.utime(path, ns=(10**18, 10**18))
        self.assertEqual(self.make('Same.\n').returncode, 0)
        for path in (self.text, self.header):
            self.assertEqual(os.stat(path).st_mtime_ns, 10**18, path)
        self.assertEqual(self.make('Other.\n').returncode, 0)
        self.assertNotEqual(os.stat(self.text).st_mtime_ns, 10**18)

    def test_a_refused_page_names_itself_and_writes_nothing(self):
        made = self.make('Text.\n\n| a |\n')
        self.assertEqual(made.returncode, 1)
        self.assertEqual(made.stderr, f'{self.page}: line 3: a table, which plain text cannot '
                                      'show: write a list\n')
        self.assertFalse(os.path.exists(self.text))
        self.assertFalse(os.path.exists(self.header))


class ThePage(unittest.TestCase):
    def test_the_players_page_makes_a_text_within_its_rules(self):
        with open(PAGE, encoding='utf-8') as f:
            text = player_text.convert(f.read(), RELEASE)
        lines = text.split('\n')
        self.assertEqual(lines[0], 'HolvaneCheck: the settings check of the Holvane plugin')
        self.assertEqual([l for l in lines if len(l) > 79], [])
        for line in lines:
            self.assertEqual(line, line.rstrip(), 'a line that ends in a blank')


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0]], verbosity=1)
