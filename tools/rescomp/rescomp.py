#!/usr/bin/python3
"""Kestel's resource compiler.

Turns the text sources of resources/ into one file in the classic Macintosh
resource-file format, appends that file after an executable image, and prints
the map of a compiled file. Standard library only: the build runs it with the
system interpreter.

    rescomp.py compile -o OUT [--include DIR]... [--depfile FILE] SRC...
    rescomp.py append EXE RSRC
    rescomp.py dump FILE

The format of the sources is described in README.md beside this file. The
byte layout written here is the one platform/resource_file_format.h
documents; the appended-fork trailer is the 8 bytes "KSTLRSRC" followed by
the big-endian 64-bit offset of the fork within the file.
"""

import os
import struct
import sys
import tempfile
import zlib

TRAILER_MAGIC = b"KSTLRSRC"
TRAILER_SIZE = 16
HEADER_AREA = 256
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
JPEG_SIGNATURE = b"\xff\xd8\xff"


class CompileError(Exception):
    """An error in a source, reported as file:line: message."""

    def __init__(self, where, message):
        super().__init__(message)
        self.where = where
        self.message = message

    def __str__(self):
        if self.where is None:
            return "error: " + self.message
        return "%s:%d: error: %s" % (self.where[0], self.where[1], self.message)


# --- Lexer ------------------------------------------------------------------

class Token:
    __slots__ = ("kind", "value", "where")

    def __init__(self, kind, value, where):
        self.kind = kind  # 'num', 'str', 'chr', 'id', 'op', 'eof'
        self.value = value
        self.where = where

    def describe(self):
        if self.kind == "eof":
            return "end of file"
        if self.kind == "str":
            return "a string"
        if self.kind == "chr":
            return "a character constant"
        return "'%s'" % (self.value,)


SIMPLE_ESCAPES = {"r": 13, "n": 10, "t": 9, '"': 34, "'": 39, "\\": 92, "0": 0}
OPERATORS = ("<<", ">>", "{", "}", "(", ")", ",", ";", "=", "+", "-", "*", "/", "%",
             "|", "&", "^", "~")


def quoted_bytes(text, pos, quote, where, char_encoder):
    """Reads a quoted literal starting after its opening quote; returns
    (bytes, position after the closing quote)."""
    out = bytearray()
    while True:
        if pos >= len(text) or text[pos] == "\n":
            raise CompileError(where, "unterminated %s" %
                               ("string" if quote == '"' else "character constant"))
        c = text[pos]
        if c == quote:
            return bytes(out), pos + 1
        if c == "\\":
            if pos + 1 >= len(text):
                raise CompileError(where, "unterminated escape")
            e = text[pos + 1]
            if e in SIMPLE_ESCAPES:
                out.append(SIMPLE_ESCAPES[e])
                pos += 2
                continue
            if e == "x":
                digits = text[pos + 2:pos + 4]
                if len(digits) != 2 or any(d not in "0123456789abcdefABCDEF" for d in digits):
                    raise CompileError(where, "\\x needs two hex digits")
                out.append(int(digits, 16))
                pos += 4
                continue
            raise CompileError(where, "unknown escape '\\%s'" % e)
        out += char_encoder(c, where)
        pos += 1


def utf8_char(c, where):
    return c.encode("utf-8")


def mac_roman_char(c, where):
    try:
        return c.encode("mac_roman")
    except UnicodeEncodeError:
        raise CompileError(where, "character %r has no Mac Roman byte" % c) from None


def tokenize(text, filename):
    tokens = []
    pos = 0
    line = 1
    n = len(text)
    while pos < n:
        c = text[pos]
        if c == "\n":
            line += 1
            pos += 1
            continue
        if c in " \t\r\f":
            pos += 1
            continue
        where = (filename, line)
        if c == "#":
            while pos < n and text[pos] != "\n":
                pos += 1
            continue
        if c == '"':
            value, pos = quoted_bytes(text, pos + 1, '"', where, utf8_char)
            tokens.append(Token("str", value, where))
            continue
        if c == "'":
            value, pos = quoted_bytes(text, pos + 1, "'", where, mac_roman_char)
            if not value:
                raise CompileError(where, "empty character constant")
            tokens.append(Token("chr", value, where))
            continue
        if c.isdigit():
            start = pos
            while pos < n and (text[pos].isalnum() or text[pos] == "_"):
                pos += 1
            word = text[start:pos].replace("_", "")
            try:
                value = int(word, 10) if word.isdigit() else int(word, 0)
            except ValueError:
                raise CompileError(where, "bad number '%s'" % text[start:pos]) from None
            tokens.append(Token("num", value, where))
            continue
        if c.isalpha() or c == "_":
            start = pos
            while pos < n and (text[pos].isalnum() or text[pos] == "_"):
                pos += 1
            tokens.append(Token("id", text[start:pos], where))
            continue
        for op in OPERATORS:
            if text.startswith(op, pos):
                tokens.append(Token("op", op, where))
                pos += len(op)
                break
        else:
            raise CompileError(where, "unexpected character %r" % c)
    tokens.append(Token("eof", None, (filename, line)))
    return tokens


# --- Output helpers -----------------------------------------------------------

INT_RANGES = {
    "u8": (0, 0xFF, ">B"), "s8": (-0x80, 0x7F, ">b"),
    "u16": (0, 0xFFFF, ">H"), "s16": (-0x8000, 0x7FFF, ">h"),
    "u32": (0, 0xFFFFFFFF, ">I"), "s32": (-0x80000000, 0x7FFFFFFF, ">i"),
}


def pack_int(kind, value, where, what=None):
    lo, hi, fmt = INT_RANGES[kind]
    if not lo <= value <= hi:
        raise CompileError(where, "value %d out of range for %s (%d..%d)" %
                           (value, what or kind, lo, hi))
    return struct.pack(fmt, value)


def pstr(data, where):
    if len(data) > 255:
        raise CompileError(where, "string of %d bytes is longer than 255 bytes" % len(data))
    return bytes([len(data)]) + data


def type_text(code):
    """A four-character code as source text ('STR#', 'KSG\\xA8' ...)."""
    out = ""
    for b in code:
        ch = bytes([b]).decode("mac_roman")
        if 32 <= b < 127 and ch not in "'\\":
            out += ch
        else:
            out += "\\x%02X" % b
    return "'" + out + "'"


# --- Parser -------------------------------------------------------------------

class Resource:
    __slots__ = ("type", "id", "name", "data", "where")

    def __init__(self, rtype, rid, name, data, where):
        self.type = rtype
        self.id = rid
        self.name = name
        self.data = data
        self.where = where


class Compiler:
    def __init__(self, include_dirs):
        self.include_dirs = include_dirs
        self.constants = {}  # name -> (value, where); value is int or bytes
        self.resources = {}  # (type, id) -> Resource
        self.seen_files = set()
        self.dependencies = []
        self.tokens = []
        self.pos = 0
        self.resource_id = 0  # of the resource being compiled

    # Files ------------------------------------------------------------------

    def compile_file(self, path, where=None):
        real = os.path.realpath(path)
        if real in self.seen_files:
            return  # every source is read once, however often it is included
        self.seen_files.add(real)
        self.dependencies.append(path)
        try:
            with open(path, "rb") as f:
                raw = f.read()
        except OSError as e:
            raise CompileError(where, "cannot read %s: %s" % (path, e.strerror)) from None
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            line = raw[:e.start].count(b"\n") + 1
            raise CompileError((path, line), "source is not valid UTF-8") from None
        saved = (self.tokens, self.pos)
        self.tokens = tokenize(text, path)
        self.pos = 0
        try:
            while self.peek().kind != "eof":
                self.statement()
        finally:
            self.tokens, self.pos = saved

    def find_file(self, name, where, base_dirs):
        if os.path.isabs(name):
            candidates = [name]
        else:
            candidates = [os.path.join(d, name) for d in base_dirs]
        for c in candidates:
            if os.path.isfile(c):
                return c
        raise CompileError(where, "file \"%s\" not found (looked in %s)" %
                           (name, ", ".join(base_dirs) or "."))

    def source_dirs(self, where):
        return [os.path.dirname(where[0]) or "."] + self.include_dirs

    def data_dirs(self, where):
        return self.include_dirs + [os.path.dirname(where[0]) or "."]

    # Tokens -----------------------------------------------------------------

    def peek(self):
        return self.tokens[self.pos]

    def next(self):
        tok = self.tokens[self.pos]
        if tok.kind != "eof":
            self.pos += 1
        return tok

    def is_op(self, op):
        tok = self.peek()
        return tok.kind == "op" and tok.value == op

    def is_word(self, word):
        tok = self.peek()
        return tok.kind == "id" and tok.value == word

    def expect_op(self, op):
        tok = self.next()
        if tok.kind != "op" or tok.value != op:
            raise CompileError(tok.where, "expected '%s', found %s" % (op, tok.describe()))
        return tok

    def expect_word(self, what):
        tok = self.next()
        if tok.kind != "id":
            raise CompileError(tok.where, "expected %s, found %s" % (what, tok.describe()))
        return tok

    def skip_separator(self):
        while self.is_op(",") or self.is_op(";"):
            self.next()

    # Values -----------------------------------------------------------------

    def constant(self, tok):
        if tok.value not in self.constants:
            raise CompileError(tok.where, "unknown name '%s'" % tok.value)
        return self.constants[tok.value][0]

    def integer(self, what="a number"):
        """A number, a character constant, a constant name, a negated value,
        or a parenthesised expression (the only place with binary operators,
        so that 'rect 0 -5 10 10' reads as four values)."""
        tok = self.next()
        if tok.kind == "num":
            return tok.value
        if tok.kind == "chr":
            if len(tok.value) > 4:
                raise CompileError(tok.where, "character constant longer than 4 bytes")
            return int.from_bytes(tok.value, "big")
        if tok.kind == "id":
            value = self.constant(tok)
            if not isinstance(value, int):
                raise CompileError(tok.where, "'%s' is a string, expected %s" % (tok.value, what))
            return value
        if tok.kind == "op" and tok.value == "-":
            return -self.integer(what)
        if tok.kind == "op" and tok.value == "~":
            return ~self.integer(what)
        if tok.kind == "op" and tok.value == "(":
            value = self.expression(0)
            self.expect_op(")")
            return value
        raise CompileError(tok.where, "expected %s, found %s" % (what, tok.describe()))

    BINARY = {"|": 1, "^": 2, "&": 3, "<<": 4, ">>": 4, "+": 5, "-": 5, "*": 6, "/": 6, "%": 6}

    def expression(self, min_level):
        left = self.integer()
        while True:
            tok = self.peek()
            if tok.kind != "op" or tok.value not in self.BINARY:
                return left
            level = self.BINARY[tok.value]
            if level <= min_level:
                return left
            self.next()
            right = self.expression(level)
            op = tok.value
            if op in ("/", "%") and right == 0:
                raise CompileError(tok.where, "division by zero")
            if op in ("<<", ">>") and right < 0:
                raise CompileError(tok.where, "negative shift")
            left = {
                "|": lambda a, b: a | b, "^": lambda a, b: a ^ b, "&": lambda a, b: a & b,
                "<<": lambda a, b: a << b, ">>": lambda a, b: a >> b,
                "+": lambda a, b: a + b, "-": lambda a, b: a - b, "*": lambda a, b: a * b,
                "/": lambda a, b: int(a / b), "%": lambda a, b: a - int(a / b) * b,
            }[op](left, right)

    def typed_int(self, kind, what=None):
        where = self.peek().where
        return pack_int(kind, self.integer(), where, what)

    def string(self):
        """One or more adjacent string literals or string constants, joined."""
        tok = self.peek()
        parts = []
        while True:
            t = self.peek()
            if t.kind == "str":
                parts.append(self.next().value)
            elif t.kind == "id" and t.value in self.constants and \
                    isinstance(self.constants[t.value][0], bytes):
                parts.append(self.constants[self.next().value][0])
            else:
                break
        if not parts:
            raise CompileError(tok.where, "expected a string, found %s" % tok.describe())
        return b"".join(parts)

    def at_string(self):
        t = self.peek()
        return t.kind == "str" or (t.kind == "id" and t.value in self.constants and
                                   isinstance(self.constants[t.value][0], bytes))

    def fourcc(self):
        tok = self.peek()
        if tok.kind == "chr":
            self.next()
            value = tok.value
        elif tok.kind == "id" and tok.value in self.constants:
            self.next()
            value = self.constants[tok.value][0]
            if isinstance(value, int):
                value = value.to_bytes(4, "big") if 0 <= value <= 0xFFFFFFFF else b""
        else:
            raise CompileError(tok.where, "expected a four-character code, found %s" %
                               tok.describe())
        if len(value) != 4:
            raise CompileError(tok.where, "a four-character code needs exactly 4 bytes")
        return value

    # Statements ---------------------------------------------------------------

    def statement(self):
        tok = self.expect_word("'resource', 'const' or 'include'")
        if tok.value == "include":
            name_tok = self.peek()
            name = self.string().decode("utf-8", "replace")
            path = self.find_file(name, name_tok.where, self.source_dirs(name_tok.where))
            self.compile_file(path, name_tok.where)
        elif tok.value == "const":
            name = self.expect_word("a constant name")
            if name.value in self.constants:
                first = self.constants[name.value][1]
                raise CompileError(name.where, "constant '%s' already defined at %s:%d" %
                                   (name.value, first[0], first[1]))
            self.expect_op("=")
            value = self.string() if self.at_string() else self.expression(0)
            self.constants[name.value] = (value, name.where)
        elif tok.value == "resource":
            self.resource(tok.where)
        else:
            raise CompileError(tok.where, "expected 'resource', 'const' or 'include', found '%s'"
                               % tok.value)
        self.skip_separator()

    def resource(self, where):
        rtype = self.fourcc()
        id_where = self.peek().where
        rid = self.integer("a resource id")
        if not -32768 <= rid <= 32767:
            raise CompileError(id_where, "resource id %d out of range (-32768..32767)" % rid)
        name = None
        if self.at_string():
            name_where = self.peek().where
            name = self.string()
            if len(name) > 255:
                raise CompileError(name_where, "resource name longer than 255 bytes")
        key = (rtype, rid)
        if key in self.resources:
            first = self.resources[key].where
            raise CompileError(where, "duplicate resource %s %d (first defined at %s:%d)" %
                               (type_text(rtype), rid, first[0], first[1]))
        self.expect_op("{")
        layout = LAYOUTS.get(rtype, Compiler.record_body)
        self.resource_id = rid
        data = layout(self)
        self.expect_op("}")
        self.resources[key] = Resource(rtype, rid, name, data, where)

    def body_items(self):
        """Yields once per statement of a body until its closing brace."""
        while True:
            self.skip_separator()
            if self.is_op("}"):
                return
            if self.peek().kind == "eof":
                raise CompileError(self.peek().where, "missing '}'")
            yield self.peek()

    # Layouts --------------------------------------------------------------------

    def record_body(self):
        out = bytearray()
        for tok in self.body_items():
            word = self.expect_word("a field kind").value
            out += self.record_field(tok, word)
        return bytes(out)

    def record_field(self, tok, word):
        """The bytes of one field of a record, its kind word already read."""
        if word in INT_RANGES:
            return self.typed_int(word)
        elif word in ("bytes", "hex"):
            return self.hex_bytes()
        elif word == "pstr":
            w = self.peek().where
            return pstr(self.string(), w)
        elif word == "cstr":
            w = self.peek().where
            text = self.string()
            if 0 in text:
                raise CompileError(w, "cstr text holds a NUL byte")
            return text + b"\0"
        elif word == "fill":
            value = self.typed_int("u8", "fill byte")
            x = self.expect_word("'x'")
            if x.value != "x":
                raise CompileError(x.where, "expected 'x' in 'fill VALUE x COUNT'")
            w = self.peek().where
            count = self.integer("a count")
            if not 0 <= count <= 0x1000000:
                raise CompileError(w, "fill count %d out of range (0..16777216)" % count)
            return value * count
        elif word == "fourcc":
            return self.fourcc()
        elif word == "rect":
            return self.rect()
        elif word == "rgb":
            return self.rgb()
        elif word == "file":
            return self.file_bytes(check_png=False)
        elif word == "png":
            return self.file_bytes(check_png=True)
        else:
            raise CompileError(tok.where, "unknown field kind '%s'" % word)

    def hex_bytes(self):
        w = self.peek().where
        text = self.string().decode("ascii", "replace")
        digits = "".join(text.split())
        if len(digits) % 2 or any(d not in "0123456789abcdefABCDEF" for d in digits):
            raise CompileError(w, "hex data needs an even number of hex digits")
        return bytes.fromhex(digits)

    def rect(self):
        return b"".join(self.typed_int("s16", "a rectangle side") for _ in range(4))

    def rgb(self):
        return b"".join(self.typed_int("u16", "a colour component") for _ in range(3))

    def file_bytes(self, check_png):
        w = self.peek().where
        name = self.string().decode("utf-8", "replace")
        path = self.find_file(name, w, self.data_dirs(w))
        self.dependencies.append(path)
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            raise CompileError(w, "cannot read %s: %s" % (path, e.strerror)) from None
        if check_png and not data.startswith(PNG_SIGNATURE):
            raise CompileError(w, "%s is not a PNG image (no PNG signature)" % name)
        return data

    def string_list_body(self):
        entries = []
        for _ in self.body_items():
            w = self.peek().where
            entries.append(pstr(self.string(), w))
        if len(entries) > 0xFFFF:
            raise CompileError(self.peek().where, "too many strings in one list")
        return struct.pack(">H", len(entries)) + b"".join(entries)

    def error_texts_body(self):
        """An error-text table of `error CODE "text"` entries, or, for a body
        of plain strings, a string list covering the codes from the id on."""
        if not self.is_word("error"):
            return self.string_list_body()
        entries = []
        for _ in self.body_items():
            word = self.expect_word("'error'")
            if word.value != "error":
                raise CompileError(word.where, "expected 'error', found '%s'" % word.value)
            code = self.typed_int("s16", "an error code")
            w = self.peek().where
            text = self.string()
            if len(text) > 255 or b"\0" in text:
                raise CompileError(w, "an error text holds at most 255 bytes and no NUL")
            entries.append((code, text + b"\0"))
        at = 4 + 4 * len(entries)
        head, texts = struct.pack(">hH", len(entries), 0), b""
        for code, text in entries:
            if at + len(texts) > 0xFFFF:
                raise CompileError(self.peek().where, "the error texts pass 64 KB")
            head += code + struct.pack(">H", at + len(texts))
            texts += text
        return head + texts

    def single_string_body(self):
        w = self.peek().where
        data = pstr(self.string(), w)
        self.skip_separator()
        return data

    def menu_body(self):
        title = b""
        if self.is_word("title"):
            self.next()
            w = self.peek().where
            title = self.string()
            pstr(title, w)
        return pstr(title, None) + self.menu_items()

    MENU_COMMAND, MENU_SEPARATOR, MENU_SUBMENU = 1, 2, 3

    def menu_items(self):
        items = []
        for tok in self.body_items():
            word = self.expect_word("'item', 'separator' or 'menu'").value
            if word == "separator":
                items.append(struct.pack(">BBHBB", self.MENU_SEPARATOR, 0, 0, 0, 0) + b"\0")
                continue
            if word not in ("item", "menu"):
                raise CompileError(tok.where, "expected 'item', 'separator' or 'menu', found '%s'"
                                   % word)
            command = 0
            if word == "item":
                command = struct.unpack(">H", self.typed_int("u16", "a command id"))[0]
            w = self.peek().where
            text = pstr(self.string(), w)
            flags = key = mark = 0
            while True:
                if self.is_word("disabled"):
                    self.next()
                    flags |= 1
                elif self.is_word("checked"):
                    self.next()
                    flags |= 2
                elif self.is_word("key"):
                    self.next()
                    key = self.typed_int("u8", "a key equivalent")[0]
                elif self.is_word("mark"):
                    self.next()
                    mark = self.typed_int("u8", "a mark character")[0]
                else:
                    break
            kind = self.MENU_COMMAND if word == "item" else self.MENU_SUBMENU
            entry = struct.pack(">BBHBB", kind, flags, command, key, mark) + text
            if word == "menu":
                self.expect_op("{")
                entry += self.menu_items()
                self.expect_op("}")
            items.append(entry)
        if len(items) > 0xFFFF:
            raise CompileError(self.peek().where, "too many menu items")
        return struct.pack(">H", len(items)) + b"".join(items)

    DIALOG_KINDS = {"button": 1, "static": 2, "edit": 3, "checkbox": 4, "radio": 5,
                    "user": 6, "icon": 7, "picture": 8, "list": 9, "combo": 10, "updown": 11}

    def dialog_body(self):
        bounds = None
        title = b""
        items = []
        ids = {}
        for tok in self.body_items():
            word = self.expect_word("'bounds', 'title' or 'item'").value
            if word == "bounds":
                bounds = self.rect()
            elif word == "title":
                w = self.peek().where
                title = self.string()
                pstr(title, w)
            elif word == "item":
                w = self.peek().where
                item_id = self.integer("an item number")
                if not 1 <= item_id <= 0xFFFF:
                    raise CompileError(w, "item number %d out of range (1..65535)" % item_id)
                if item_id in ids:
                    raise CompileError(w, "duplicate item %d (first at line %d)" %
                                       (item_id, ids[item_id][1]))
                ids[item_id] = w
                kind_tok = self.expect_word("an item kind")
                if kind_tok.value not in self.DIALOG_KINDS:
                    raise CompileError(kind_tok.where, "unknown item kind '%s' (one of %s)" % (
                        kind_tok.value, ", ".join(self.DIALOG_KINDS)))
                rect_tok = self.expect_word("'rect'")
                if rect_tok.value != "rect":
                    raise CompileError(rect_tok.where, "expected 'rect' after the item kind")
                rect = self.rect()
                text = b""
                flags = 1  # enabled
                res_id = b"\0\0"
                while True:
                    if self.at_string():
                        tw = self.peek().where
                        text = self.string()
                        pstr(text, tw)
                    elif self.is_word("disabled"):
                        self.next()
                        flags &= ~1
                    elif self.is_word("default"):
                        self.next()
                        flags |= 2
                    elif self.is_word("multiple"):
                        self.next()
                        flags |= 4
                    elif self.is_word("group"):
                        self.next()
                        flags |= 8
                    elif self.is_word("res"):
                        self.next()
                        res_id = self.typed_int("s16", "a resource id")
                    else:
                        break
                items.append((item_id, struct.pack(">HBB", item_id, self.DIALOG_KINDS[
                    kind_tok.value], flags) + rect + res_id + pstr(text, None)))
            else:
                raise CompileError(tok.where, "expected 'bounds', 'title' or 'item', found '%s'"
                                   % word)
        if bounds is None:
            raise CompileError(self.peek().where, "dialog without 'bounds'")
        # Items keep their source order: it is the keyboard order of the dialog.
        return bounds + pstr(title, None) + struct.pack(">H", len(items)) + \
            b"".join(item for _, item in items)

    def alert_body(self):
        fields = {}
        for tok in self.body_items():
            word = self.expect_word("'bounds', 'dialog' or 'stages'").value
            if word in fields:
                raise CompileError(tok.where, "'%s' given twice" % word)
            if word == "bounds":
                fields[word] = self.rect()
            elif word == "dialog":
                fields[word] = self.typed_int("s16", "a dialog id")
            elif word == "stages":
                fields[word] = self.typed_int("u16", "the stages word")
            else:
                raise CompileError(tok.where, "expected 'bounds', 'dialog' or 'stages', found '%s'"
                                   % word)
        for needed in ("bounds", "dialog"):
            if needed not in fields:
                raise CompileError(self.peek().where, "alert without '%s'" % needed)
        return fields["bounds"] + fields["dialog"] + fields.get("stages", b"\0\0")

    def color_entry(self):
        value = self.typed_int("u16", "an entry value")
        rgb_tok = self.expect_word("'rgb'")
        if rgb_tok.value != "rgb":
            raise CompileError(rgb_tok.where, "expected 'rgb' after the entry value")
        return value + self.rgb()

    def color_table_bytes(self, seed, flags, entries):
        if len(entries) > 0x8000:
            raise CompileError(self.peek().where, "too many colour entries (32768 at most)")
        # The stored size is the count less one; an empty table stores 0xFFFF.
        return seed + flags + struct.pack(">H", (len(entries) - 1) & 0xFFFF) + b"".join(entries)

    def color_table_body(self):
        seed = b"\0\0\0\0"
        flags = b"\0\0"
        entries = []
        for tok in self.body_items():
            word = self.expect_word("'seed', 'flags' or 'entry'").value
            if word == "seed":
                seed = self.typed_int("u32", "the seed")
            elif word == "flags":
                flags = self.typed_int("u16", "the flags")
            elif word == "entry":
                entries.append(self.color_entry())
            else:
                raise CompileError(tok.where, "expected 'seed', 'flags' or 'entry', found '%s'"
                                   % word)
        return self.color_table_bytes(seed, flags, entries)

    # Classic records --------------------------------------------------------------

    def pstring(self):
        w = self.peek().where
        return pstr(self.string(), w)

    def keyed_body(self, what, parsers, required=()):
        """Statements `word values...`, each at most once, in any order:
        {word: value}. A parser of None marks a word that takes no value."""
        names = ", ".join("'%s'" % w for w in parsers)
        values = {}
        for tok in self.body_items():
            word = self.expect_word(names).value
            if word not in parsers:
                raise CompileError(tok.where, "expected one of %s in %s, found '%s'" %
                                   (names, what, word))
            if word in values:
                raise CompileError(tok.where, "'%s' given twice" % word)
            values[word] = True if parsers[word] is None else parsers[word](self)
        for needed in required:
            if needed not in values:
                raise CompileError(self.peek().where, "%s without '%s'" % (what, needed))
        return values

    @staticmethod
    def s16_of(what):
        return lambda c: c.typed_int("s16", what)

    def window_body(self):
        v = self.keyed_body("a window", {
            "bounds": Compiler.rect, "proc": Compiler.s16_of("a procedure id"),
            "visible": None, "goaway": None,
            "refcon": lambda c: c.typed_int("s32", "the reference value"),
            "title": Compiler.pstring}, required=("bounds",))
        return v["bounds"] + v.get("proc", b"\0\0") + \
            bytes([1 if "visible" in v else 0, 0, 1 if "goaway" in v else 0, 0]) + \
            v.get("refcon", b"\0" * 4) + v.get("title", b"\0")

    def control_body(self):
        v = self.keyed_body("a control", {
            "bounds": Compiler.rect, "value": Compiler.s16_of("the value"), "visible": None,
            "max": Compiler.s16_of("the maximum"), "min": Compiler.s16_of("the minimum"),
            "proc": Compiler.s16_of("a procedure id"),
            "refcon": lambda c: c.typed_int("s32", "the reference value"),
            "title": Compiler.pstring}, required=("bounds",))
        zero = b"\0\0"
        return v["bounds"] + v.get("value", zero) + bytes([1 if "visible" in v else 0, 0]) + \
            v.get("max", zero) + v.get("min", zero) + v.get("proc", zero) + \
            v.get("refcon", b"\0" * 4) + v.get("title", b"\0")

    MENU_KEY_HIERARCHICAL = 0x1B

    def classic_menu_body(self):
        menu_id = struct.pack(">h", self.resource_id)
        proc = b"\0\0"
        title = b"\0"
        enabled = True
        items = []  # (bytes, enabled, where)
        for tok in self.body_items():
            word = self.expect_word("'id', 'proc', 'title', 'disabled', 'item' or 'separator'").value
            if word == "id":
                menu_id = self.typed_int("s16", "a menu id")
            elif word == "proc":
                proc = self.typed_int("s16", "a procedure id")
            elif word == "title":
                title = self.pstring()
            elif word == "disabled":
                enabled = False
            elif word == "separator":
                items.append((pstr(b"-", None) + b"\0\0\0\0", False, tok.where))
            elif word == "item":
                w = self.peek().where
                text = self.string()
                if not text:
                    raise CompileError(w, "a menu item needs a text (an empty one ends the list)")
                fields = {"icon": 0, "key": 0, "mark": 0, "style": 0}
                item_enabled = True
                while True:
                    if self.peek().kind == "id" and self.peek().value in fields:
                        name = self.next().value
                        fields[name] = self.typed_int("u8", "the item's " + name)[0]
                    elif self.is_word("submenu"):
                        self.next()
                        fields["key"] = self.MENU_KEY_HIERARCHICAL
                        fields["mark"] = self.typed_int("u8", "a submenu character")[0]
                    elif self.is_word("disabled"):
                        self.next()
                        item_enabled = False
                    else:
                        break
                items.append((pstr(text, w) + bytes([fields["icon"], fields["key"], fields["mark"],
                                                     fields["style"]]), item_enabled, w))
            else:
                raise CompileError(tok.where, "expected 'id', 'proc', 'title', 'disabled', 'item' "
                                   "or 'separator', found '%s'" % word)
        # Bit 0 enables the menu, bit n item n; items past 31 are always enabled.
        flags = 1 if enabled else 0
        for position, (_, item_enabled, w) in enumerate(items, 1):
            if position <= 31:
                flags |= (1 << position) if item_enabled else 0
            elif not item_enabled:
                raise CompileError(w, "only the first 31 items of a menu can be disabled")
        return menu_id + b"\0\0\0\0" + proc + b"\0\0" + struct.pack(">I", flags) + title + \
            b"".join(item for item, _, _ in items) + b"\0"

    def scheme_colors_body(self):
        entries = []
        for tok in self.body_items():
            word = self.expect_word("'entry'")
            if word.value != "entry":
                raise CompileError(word.where, "expected 'entry', found '%s'" % word.value)
            entries.append(b"".join(self.typed_int("u8", "a colour byte") for _ in range(3)) + b"\0")
        if len(entries) > 0xFFFF:
            raise CompileError(self.peek().where, "too many colours")
        return struct.pack(">H", len(entries)) + b"".join(entries)

    @staticmethod
    def row_bytes(width, depth):
        return (width * depth + 15) // 16 * 2  # rows are whole 16-bit words

    @staticmethod
    def pixmap_bytes(width, height, depth, table_offset):
        resolution = 72 << 16
        return struct.pack(">IH4hhhiiihhhhiII", 0, Compiler.row_bytes(width, depth) | 0x8000,
                           0, 0, height, width, 0, 0, 0, resolution, resolution, 0, depth, 1,
                           depth, 0, table_offset, 0)

    @staticmethod
    def bitmap_bytes(width, height, row_bytes):
        return struct.pack(">IH4h", 0, row_bytes, 0, 0, height, width)

    def image_size(self):
        w = self.peek().where
        width = self.integer("a width")
        height = self.integer("a height")
        if not (1 <= width <= 0x7FFF and 1 <= height <= 0x7FFF):
            raise CompileError(w, "image size %d x %d out of range (1..32767)" % (width, height))
        return width, height

    def depth(self):
        w = self.peek().where
        value = self.integer("a depth")
        if value not in (1, 2, 4, 8):
            raise CompileError(w, "depth %d is not 1, 2, 4 or 8" % value)
        return value

    def image_rows(self, values, word, width, height, depth):
        data = values[word][0]
        expected = self.row_bytes(width, depth) * height
        if len(data) != expected:
            raise CompileError(values[word][1], "'%s' holds %d bytes; %d x %d at %d bits needs %d" %
                               (word, len(data), width, height, depth, expected))
        return data

    def located_hex(self):
        w = self.peek().where
        return self.hex_bytes(), w

    def colour_image_body(self, what, extra):
        """The statements a pixel pattern and a colour icon share: size,
        depth, pixels and colour table entries, with `extra` words."""
        entries = []
        values = {}
        parsers = {"size": Compiler.image_size, "depth": Compiler.depth,
                   "pixels": Compiler.located_hex, "seed": lambda c: c.typed_int("u32", "the seed")}
        parsers.update(extra)
        for tok in self.body_items():
            word = self.expect_word("a %s statement" % what).value
            if word == "entry":
                entries.append(self.color_entry())
                continue
            if word not in parsers:
                raise CompileError(tok.where, "expected one of %s in %s, found '%s'" % (
                    ", ".join("'%s'" % w for w in list(parsers) + ["entry"]), what, word))
            if word in values:
                raise CompileError(tok.where, "'%s' given twice" % word)
            values[word] = parsers[word](self)
        values["entry"] = entries
        return values

    def pixel_pattern_body(self):
        where = self.peek().where
        v = self.colour_image_body("a pixel pattern", {"pattern": Compiler.located_hex})
        pattern = v.get("pattern", (b"\0" * 8, where))
        if len(pattern[0]) != 8:
            raise CompileError(pattern[1], "the one-bit pattern takes 8 bytes")
        if "size" not in v:
            if any(w in v for w in ("depth", "pixels", "seed")) or v["entry"]:
                raise CompileError(where, "a colour pattern needs its 'size'")
            return struct.pack(">hIIIhI", 0, 0, 0, 0, 0, 0) + pattern[0]
        for needed in ("depth", "pixels"):
            if needed not in v:
                raise CompileError(self.peek().where, "a colour pattern without '%s'" % needed)
        (width, height), depth = v["size"], v["depth"]
        pixels = self.image_rows(v, "pixels", width, height, depth)
        map_at, pixels_at = 28, 28 + 50
        table_at = pixels_at + len(pixels)
        head = struct.pack(">hIIIhI", 1, map_at, pixels_at, 0, -1, 0) + pattern[0]
        return head + self.pixmap_bytes(width, height, depth, table_at) + pixels + \
            self.color_table_bytes(v.get("seed", b"\0" * 4), b"\0\0", v["entry"])

    def color_icon_body(self):
        v = self.colour_image_body("a colour icon", {"mask": Compiler.located_hex,
                                                     "bitmap": Compiler.located_hex})
        for needed in ("size", "depth", "pixels", "mask"):
            if needed not in v:
                raise CompileError(self.peek().where, "a colour icon without '%s'" % needed)
        (width, height), depth = v["size"], v["depth"]
        pixels = self.image_rows(v, "pixels", width, height, depth)
        mask = self.image_rows(v, "mask", width, height, 1)
        bitmap = self.image_rows(v, "bitmap", width, height, 1) if "bitmap" in v else b""
        one_bit_row = self.row_bytes(width, 1)
        return self.pixmap_bytes(width, height, depth, 0) + \
            self.bitmap_bytes(width, height, one_bit_row) + \
            self.bitmap_bytes(width, height, one_bit_row if bitmap else 0) + b"\0" * 4 + \
            mask + bitmap + self.color_table_bytes(v.get("seed", b"\0" * 4), b"\0\0", v["entry"]) + \
            pixels

    def picture_body(self):
        tok = self.peek()
        if not self.is_word("frame"):
            raise CompileError(tok.where, "a picture begins with its 'frame'")
        self.next()
        frame = self.rect()
        body = bytearray()
        for tok in self.body_items():
            word = self.expect_word("'image', 'pixels' or a field kind").value
            if word == "image":
                w = self.peek().where
                data = self.file_bytes(check_png=False)
                if not data.startswith(PNG_SIGNATURE) and not data.startswith(JPEG_SIGNATURE):
                    raise CompileError(w, "a picture's image must be a PNG or JPEG file")
                body += data
            elif word == "pixels":
                body += self.pixels_png()
            else:
                body += self.record_field(tok, word)
        # The size word holds the low 16 bits of the whole picture's length.
        return struct.pack(">H", (10 + len(body)) & 0xFFFF) + frame + body

    def pixels_png(self):
        """`pixels W H "AARRGGBB ..."`: the pixels, rows top first, as a PNG."""
        sizes = []
        for what in ("a width", "a height"):
            w = self.peek().where
            value = self.integer(what)
            if not 1 <= value <= 8192:
                raise CompileError(w, "picture side %d out of range (1..8192)" % value)
            sizes.append(value)
        width, height = sizes
        w = self.peek().where
        argb = self.hex_bytes()
        if len(argb) != width * height * 4:
            raise CompileError(w, "%d x %d pixels need %d hex digits, found %d" %
                               (width, height, width * height * 8, len(argb) * 2))
        rows = bytearray()
        for y in range(height):
            rows.append(0)  # no filter
            for x in range(width):
                a, r, g, b = argb[(y * width + x) * 4:(y * width + x + 1) * 4]
                rows += bytes((r, g, b, a))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
        return PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + \
            chunk(b"IEND", b"")

    def bitmap_body(self):
        """A bitmap: one whole PNG image, from a file or from hex pixels."""
        body = None
        for tok in self.body_items():
            word = self.expect_word("'image' or 'pixels'").value
            if body is not None:
                raise CompileError(tok.where, "a bitmap holds one image")
            if word == "image":
                body = self.file_bytes(check_png=True)
            elif word == "pixels":
                body = self.pixels_png()
            else:
                raise CompileError(tok.where, "a bitmap holds 'image' or 'pixels', not '%s'" % word)
        if body is None:
            raise CompileError(self.peek().where, "a bitmap needs its 'image' or 'pixels'")
        return body

    STYLE_PICTURE_TAG = 0x4B535478  # 'KSTx'

    def picture_marker_body(self):
        for tok in self.body_items():
            raise CompileError(tok.where, "a picture marker has no fields")
        # The program writes the marker in memory order, little-endian.
        return struct.pack("<I", self.STYLE_PICTURE_TAG) + b"\0" * 24

    CURSOR_PIXELS = {".": (0, 0), "#": (1, 1), "o": (0, 1), "x": (1, 0)}  # (data, mask)

    def cursor_body(self):
        hotspot = None
        rows = []
        for tok in self.body_items():
            word = self.expect_word("'hotspot' or 'row'").value
            if word == "hotspot":
                if hotspot is not None:
                    raise CompileError(tok.where, "'hotspot' given twice")
                w = self.peek().where
                v, h = self.integer("a row"), self.integer("a column")
                if not (0 <= v <= 15 and 0 <= h <= 15):
                    raise CompileError(w, "hot spot %d %d outside the 16 x 16 cursor" % (v, h))
                hotspot = struct.pack(">hh", v, h)
            elif word == "row":
                w = self.peek().where
                text = self.string().decode("utf-8", "replace")
                if len(text) != 16 or any(c not in self.CURSOR_PIXELS for c in text):
                    raise CompileError(w, "a cursor row is 16 of '.', '#', 'o', 'x'")
                rows.append(text)
            else:
                raise CompileError(tok.where, "expected 'hotspot' or 'row', found '%s'" % word)
        if len(rows) != 16:
            raise CompileError(self.peek().where, "a cursor has 16 rows, not %d" % len(rows))
        data = mask = b""
        for text in rows:
            d = m = 0
            for column, c in enumerate(text):
                bit = 0x8000 >> column
                d |= bit if self.CURSOR_PIXELS[c][0] else 0
                m |= bit if self.CURSOR_PIXELS[c][1] else 0
            data += struct.pack(">H", d)
            mask += struct.pack(">H", m)
        return data + mask + (hotspot or b"\0" * 4)

    def icon_directory_body(self):
        kind = 1
        images = []  # (width, height, colours, planes, bits, data, where)
        for tok in self.body_items():
            word = self.expect_word("'cursors' or 'image'").value
            if word == "cursors":
                kind = 2
            elif word == "image":
                w = self.peek().where
                width, height = self.integer("a width"), self.integer("a height")
                if not (1 <= width <= 256 and 1 <= height <= 256):
                    raise CompileError(w, "icon size %d x %d out of range (1..256)" % (width, height))
                bits, colours, hotspot, data = 32, 0, None, None
                while data is None:
                    option = self.expect_word("'bits', 'colors', 'hotspot', 'file', 'png' or 'bytes'")
                    if option.value == "bits":
                        bits = struct.unpack(">H", self.typed_int("u16", "the bits per pixel"))[0]
                    elif option.value == "colors":
                        colours = self.typed_int("u8", "the colour count")[0]
                    elif option.value == "hotspot":
                        hotspot = (struct.unpack(">H", self.typed_int("u16", "the hot spot x"))[0],
                                   struct.unpack(">H", self.typed_int("u16", "the hot spot y"))[0])
                    elif option.value in ("file", "png"):
                        data = self.file_bytes(check_png=option.value == "png")
                    elif option.value in ("bytes", "hex"):
                        data = self.hex_bytes()
                    else:
                        raise CompileError(option.where, "expected 'bits', 'colors', 'hotspot', "
                                           "'file', 'png' or 'bytes', found '%s'" % option.value)
                if not data:
                    raise CompileError(w, "an icon image needs its bytes")
                images.append((width, height, colours, bits, hotspot, data, w))
            else:
                raise CompileError(tok.where, "expected 'cursors' or 'image', found '%s'" % word)
        if not images:
            raise CompileError(self.peek().where, "an icon directory without an 'image'")
        if len(images) > 0xFFFF:
            raise CompileError(self.peek().where, "too many images")
        # Windows' own format: little-endian, images after the entries.
        head = struct.pack("<HHH", 0, kind, len(images))
        entries = b""
        data = b""
        at = 6 + 16 * len(images)
        for width, height, colours, bits, hotspot, image, w in images:
            if hotspot is not None and kind != 2:
                raise CompileError(w, "a hot spot belongs to a cursor directory ('cursors')")
            # A cursor's entry holds its hot spot where an icon's holds planes and bits.
            planes, bit_count = (hotspot or (0, 0)) if kind == 2 else (1, bits)
            entries += struct.pack("<BBBBHHII", width & 0xFF, height & 0xFF, colours, 0, planes,
                                   bit_count, len(image), at + len(data))
            data += image
        return head + entries + data

LAYOUTS = {
    b"STR#": Compiler.string_list_body,
    b"STR ": Compiler.single_string_body,
    b"KSTR": Compiler.single_string_body,
    b"KMNU": Compiler.menu_body,
    b"KDLG": Compiler.dialog_body,
    b"ALRT": Compiler.alert_body,
    b"SERR": Compiler.error_texts_body,
    b"clut": Compiler.color_table_body,
    b"WIND": Compiler.window_body,
    b"CNTL": Compiler.control_body,
    b"MENU": Compiler.classic_menu_body,
    b"KCOL": Compiler.scheme_colors_body,
    b"ppat": Compiler.pixel_pattern_body,
    b"cicn": Compiler.color_icon_body,
    b"PICT": Compiler.picture_body,
    b"JPEG": Compiler.picture_marker_body,
    b"CURS": Compiler.cursor_body,
    b"KICO": Compiler.icon_directory_body,
    b"KBMP": Compiler.bitmap_body,
}


# --- The resource file ----------------------------------------------------------

def build_fork(resources):
    """The classic resource-file image of `resources`, types and ids in
    ascending order so that the output does not depend on source order."""
    by_type = {}
    for res in resources:
        by_type.setdefault(res.type, []).append(res)
    types = sorted(by_type)
    for t in types:
        by_type[t].sort(key=lambda r: r.id)

    data = bytearray()
    names = bytearray()
    refs = bytearray()
    type_list = bytearray()
    ref_offset = 2 + 8 * len(types)  # from the type-list start
    for t in types:
        group = by_type[t]
        type_list += t + struct.pack(">HH", len(group) - 1, ref_offset + len(refs))
        for res in group:
            if len(data) > 0xFFFFFF:
                raise CompileError(res.where, "resource data past 16 MB cannot be addressed")
            name_offset = 0xFFFF  # -1: no name
            if res.name is not None:
                name_offset = len(names)
                # Readers take the offset as signed 16-bit, -1 meaning none.
                if name_offset > 0x7FFF:
                    raise CompileError(res.where, "resource names too long for one map")
                names += bytes([len(res.name)]) + res.name
            refs += struct.pack(">hHI", res.id, name_offset, len(data)) + b"\0" * 4
            data += struct.pack(">I", len(res.data)) + res.data
    type_count = (len(types) - 1) & 0xFFFF
    type_list = struct.pack(">H", type_count) + type_list
    name_list_offset = 28 + len(type_list) + len(refs)
    # Reference-list and name-list offsets are 16-bit.
    if name_list_offset > 0xFFFF:
        raise CompileError(None, "too many resources for one map")

    data_offset = HEADER_AREA
    map_offset = data_offset + len(data)
    map_length = name_list_offset + len(names)
    header = struct.pack(">IIII", data_offset, map_offset, len(data), map_length)
    rmap = header + b"\0" * 4 + b"\0\0" + b"\0\0" + struct.pack(">HH", 28, name_list_offset) + \
        type_list + refs + names
    return header + b"\0" * (HEADER_AREA - len(header)) + bytes(data) + rmap


class ForkError(Exception):
    pass


def read_fork(image):
    """Parses a resource-file image; returns [(type, id, name, attrs, size)].
    Every offset is checked against the image, so a damaged file is reported,
    never read past its end."""
    def need(cond, what):
        if not cond:
            raise ForkError(what)

    need(len(image) >= 16, "file shorter than the 16-byte header")
    data_off, map_off, data_len, map_len = struct.unpack(">IIII", image[:16])
    need(data_off + data_len <= len(image), "data area runs past the end of the file")
    need(map_off + map_len <= len(image) and map_len >= 30, "map runs past the end of the file")
    rmap = image[map_off:map_off + map_len]
    type_list_off, name_list_off = struct.unpack(">HH", rmap[24:28])
    need(type_list_off + 2 <= map_len, "type list outside the map")
    type_count = (struct.unpack(">H", rmap[type_list_off:type_list_off + 2])[0] + 1) & 0xFFFF
    entries = []
    for i in range(type_count):
        at = type_list_off + 2 + 8 * i
        need(at + 8 <= map_len, "type list runs past the map")
        rtype = rmap[at:at + 4]
        count = struct.unpack(">H", rmap[at + 4:at + 6])[0] + 1
        ref_list = type_list_off + struct.unpack(">H", rmap[at + 6:at + 8])[0]
        for j in range(count):
            r = ref_list + 12 * j
            need(r + 12 <= map_len, "reference list of %s runs past the map" % type_text(rtype))
            rid, name_off = struct.unpack(">hH", rmap[r:r + 4])
            attrs = rmap[r + 4]
            offset = int.from_bytes(rmap[r + 5:r + 8], "big")
            need(offset + 4 <= data_len, "data of %s %d outside the data area" %
                 (type_text(rtype), rid))
            size = struct.unpack(">I", image[data_off + offset:data_off + offset + 4])[0]
            need(offset + 4 + size <= data_len, "data of %s %d runs past the data area" %
                 (type_text(rtype), rid))
            name = None
            if name_off != 0xFFFF:
                n = name_list_off + name_off
                need(n < map_len and n + 1 + rmap[n] <= map_len,
                     "name of %s %d outside the map" % (type_text(rtype), rid))
                name = bytes(rmap[n + 1:n + 1 + rmap[n]])
            entries.append((rtype, rid, name, attrs, size))
    return entries


def split_appended(image):
    """(executable part, fork) when `image` ends with a valid trailer, else
    (image, None)."""
    if len(image) < TRAILER_SIZE or image[-TRAILER_SIZE:-8] != TRAILER_MAGIC:
        return image, None
    start = struct.unpack(">Q", image[-8:])[0]
    if start > len(image) - TRAILER_SIZE:
        return image, None
    return image[:start], image[start:-TRAILER_SIZE]


# --- Commands ---------------------------------------------------------------------

def write_file_atomically(path, data, mode=None):
    """Replaces `path` in one step, so a reader never sees half a file. A new
    file gets the permissions the umask gives (the temporary one has 0600)."""
    if mode is None:
        umask = os.umask(0)
        os.umask(umask)
        mode = 0o666 & ~umask
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".rescomp-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(temp, mode)
        os.replace(temp, path)
    except BaseException:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise


def command_compile(args):
    out = None
    depfile = None
    includes = []
    sources = []
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("-o", "--include", "--depfile"):
            if i + 1 >= len(args):
                return usage("%s needs a value" % a)
            if a == "-o":
                out = args[i + 1]
            elif a == "--include":
                includes.append(args[i + 1])
            else:
                depfile = args[i + 1]
            i += 2
            continue
        if a.startswith("-"):
            return usage("unknown option %s" % a)
        sources.append(a)
        i += 1
    if out is None or not sources:
        return usage("compile needs -o OUT and at least one source")
    compiler = Compiler(includes)
    try:
        for src in sources:
            compiler.compile_file(src)
        fork = build_fork(compiler.resources.values())
    except CompileError as e:
        print(str(e), file=sys.stderr)
        return 1
    write_file_atomically(out, fork)
    if depfile:
        deps = " ".join(p.replace(" ", "\\ ") for p in compiler.dependencies)
        write_file_atomically(depfile, ("%s: %s\n" % (out.replace(" ", "\\ "), deps)).encode())
    return 0


def command_append(args):
    if len(args) != 2:
        return usage("append needs EXE and RSRC")
    exe, rsrc = args
    try:
        with open(exe, "rb") as f:
            image = f.read()
        with open(rsrc, "rb") as f:
            fork = f.read()
        mode = os.stat(exe).st_mode & 0o7777
    except OSError as e:
        print("error: %s: %s" % (e.filename, e.strerror), file=sys.stderr)
        return 1
    try:
        read_fork(fork)
    except ForkError as e:
        print("error: %s is not a resource file: %s" % (rsrc, e), file=sys.stderr)
        return 1
    program, _ = split_appended(image)  # a re-run replaces the old fork
    start = len(program)
    trailer = TRAILER_MAGIC + struct.pack(">Q", start)
    write_file_atomically(exe, program + fork + trailer, mode)
    return 0


def command_dump(args):
    if len(args) != 1:
        return usage("dump needs one file")
    try:
        with open(args[0], "rb") as f:
            image = f.read()
    except OSError as e:
        print("error: %s: %s" % (e.filename, e.strerror), file=sys.stderr)
        return 1
    _, fork = split_appended(image)
    if fork is None:
        fork = image
    try:
        entries = read_fork(fork)
    except ForkError as e:
        print("error: %s: damaged resource file: %s" % (args[0], e), file=sys.stderr)
        return 1
    types = []
    for e in entries:
        if e[0] not in types:
            types.append(e[0])
    print("%d resources in %d types" % (len(entries), len(types)))
    for rtype, rid, name, attrs, size in entries:
        shown = '"%s"' % name.decode("utf-8", "replace") if name is not None else "-"
        print("%s %6d %-28s size %d attrs 0x%02X" % (type_text(rtype), rid, shown, size, attrs))
    return 0


def usage(message):
    print("error: %s" % message, file=sys.stderr)
    print(__doc__.split("\n\n")[2], file=sys.stderr)
    return 2


def main(argv):
    if len(argv) < 2:
        return usage("no command")
    commands = {"compile": command_compile, "append": command_append, "dump": command_dump}
    if argv[1] not in commands:
        return usage("unknown command %s" % argv[1])
    return commands[argv[1]](argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
