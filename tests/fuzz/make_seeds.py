#!/usr/bin/env python3
"""Writes the committed seed corpora of the fuzz targets (tests/fuzz/corpus/).

Rerun after changing an input layout:  python3 tests/fuzz/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# compare_padded: flags, [null lengths], 2-byte split, then the two texts.
def compare(name, a, b, a_null=False, b_null=False, a_len=0, b_len=0):
    head = bytes([(1 if a_null else 0) | (2 if b_null else 0)])
    if a_null:
        head += struct.pack("<q", a_len)
    if b_null:
        head += struct.pack("<q", b_len)
    texts = (b"" if a_null else a) + (b"" if b_null else b)
    split = 0 if a_null else len(a)
    write("compare_padded", name, head + struct.pack("<H", split) + texts)


compare("equal", b"ONESIDED", b"ONESIDED")
compare("padded", b"TWOSIDED   ", b"TWOSIDED")
compare("below_blank", b"ab\x1f", b"ab")
compare("word_then_byte", b"0123456789x" + b" " * 20, b"0123456789y")
compare("null_long", b"", b"Alpha", a_null=True, a_len=5)
compare("null_negative", b"   ", b"", b_null=True, b_len=-7)

# xcusumhk_routine: count, options, status flags, five tagged doubles
# (arguments 2, 3, 4, 5, 8), then the type text.
def design(name, kind, m1, m2, a1, a2, h0=4.0, count=8, options=0, flags=0):
    data = bytes([count, options, flags])
    for v in (m1, m2, a1, a2, h0):
        data += b"\x00" + struct.pack("<d", v)
    write("xcusumhk_routine", name, data + kind)


design("one_sided", b"onesided", 0.0, 1.0, 500.0, 10.0, count=7)
design("two_sided", b"T", 0.0, 1.0, 740.0, 8.0)
design("table_only", b"TwoSided", -0.5, 2.0, 1000.0, 5.0, 2.0, options=1)
design("no_scheme", b"O", 0.0, 1.0, 500.0, 5.0)
design("start_high", b"o", 0.5, 1.5, 1e5, 3.0, 25.0, flags=0xFE)
design("invalid_type", b"O       ", 0.0, 1.0, 500.0, 10.0)
design("wrong_count", b"O", 0.0, 1.0, 500.0, 10.0, count=6)

# command_line: the arguments after the program name, NUL-separated.
def command(name, *args):
    write("command_line", name, b"\x00".join(a.encode() for a in args))


command("call", "call", "XCUSUMHK", "onesided", "0", "1", "500", "10")
command("call_h0", "--timeout=5", "call", "xcusumhk", "T", "0", "1", "740", "8", "3.5")
command("records", "--module", "build/mobrelva.so", "--upcase", "table", "records")
command("dashes", "--", "call", "XCUSUMHK", "O", "-1e-3", "0x1p3", "1e6", "1.5")
command("help", "-h")

command("arl", "arl", "--sides", "two", "--k", "0.5", "--h", "4", "0", "0.5", "1")
command("design", "design", "--sides=one", "--mu0", "0", "--mu1", "1", "--arl0", "500", "--arl1", "10", "--both")
command("profile_schemes", "profile", "--sides", "two", "--k", "0.5", "--h", "4", "--k", "0.25", "--h", "8",
        "--from", "-1", "--to", "2", "--step", "0.1", "--each-side", "--svg", "curves.svg")
command("profile_design", "profile", "--sides", "one", "--mu0", "0", "--mu1", "1", "--arl0", "500", "--arl1", "10",
        "--to", "3")
command("batch", "--timeout", "10", "batch", "-", "--out=results.csv")

# batch_csv: a header line and a request line (or a request line alone,
# read under the default header).
def batch(name, text):
    write("batch_csv", name, text.encode())


batch("plain", "sides,mu0,mu1,arl0,arl1,h0\ntwo,0,1,500,10,4")
batch("reordered", "\ufeffARL1 , Sides,mu1,mu0,arl0\r\n10,ONESIDED,1,0,500\r")
batch("quoted", 'sides,mu0,mu1,arl0,arl1,h0\n"one","0","1.5","1e4","5",')
batch("no_header", 'T,-0.5,0.5,"370",8.5,""')
batch("bad_quote", 'sides,mu0,mu1,arl0,arl1\none,0,1,5"00,10')
