#!/usr/bin/env python3
"""Settles a Debian package that cpack made, in place: its Installed-Size is
what its files take as dpkg counts it (each regular file rounded up to a KiB,
each folder and each symbolic link one KiB: a link is not the file it leads
to), and its archive members have the mode 0644 whatever the packer's umask.
The data member is kept byte for byte; the control member is written again
with the same members, dates and owners, so that two settlements of one
package give the same bytes.
    settle_deb.py PACKAGE.deb
"""
import gzip
import io
import lzma
import re
import sys
import tarfile

AR_MAGIC = b"!<arch>\n"


def read_ar(data):
    if not data.startswith(AR_MAGIC):
        sys.exit("settle_deb: not an ar archive")
    members, at = [], len(AR_MAGIC)
    while at < len(data):
        header = data[at:at + 60]
        if len(header) < 60 or header[58:60] != b"`\n":
            sys.exit("settle_deb: a damaged ar member header")
        size = int(header[48:58].decode().strip())
        members.append((header, data[at + 60:at + 60 + size]))
        at += 60 + size + (size & 1)
    return members


def write_ar(members):
    out = bytearray(AR_MAGIC)
    for header, body in members:
        # name, date, owner and group as they were; the mode 0644, the new size
        header = header[:40] + b"100644".ljust(8) + str(len(body)).encode().ljust(10) + b"`\n"
        out += header + body
        if len(body) & 1:
            out += b"\n"
    return bytes(out)


def decompress(name, body):
    if name.endswith(".gz"):
        return gzip.decompress(body)
    if name.endswith(".xz"):
        return lzma.decompress(body)
    if name.endswith(".tar"):
        return body
    sys.exit(f"settle_deb: {name} is compressed in a way this does not read")


def compress(name, body):
    if name.endswith(".gz"):
        return gzip.compress(body, compresslevel=9, mtime=0)
    if name.endswith(".xz"):
        return lzma.compress(body, format=lzma.FORMAT_XZ, check=lzma.CHECK_CRC64, preset=6)
    return body


def installed_kib(data_tar):
    kib = 0
    with tarfile.open(fileobj=io.BytesIO(data_tar)) as tar:
        for m in tar.getmembers():
            if m.isreg():
                kib += (m.size + 1023) // 1024
            elif m.isdir() or m.issym() or m.islnk():
                kib += 1
    return kib


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        members = read_ar(f.read())
    names = [h[:16].decode().strip().rstrip("/") for h, _ in members]
    data_at = next(i for i, n in enumerate(names) if n.startswith("data.tar"))
    control_at = next(i for i, n in enumerate(names) if n.startswith("control.tar"))
    kib = installed_kib(decompress(names[data_at], members[data_at][1]))

    source = tarfile.open(fileobj=io.BytesIO(decompress(names[control_at], members[control_at][1])))
    fresh = io.BytesIO()
    with tarfile.open(fileobj=fresh, mode="w", format=tarfile.GNU_FORMAT) as out:
        for m in source.getmembers():
            body = source.extractfile(m).read() if m.isreg() else None
            if m.isreg() and m.name in ("./control", "control"):
                text = body.decode("utf-8")
                text, n = re.subn(r"^Installed-Size: *\d+$", f"Installed-Size: {kib}", text, flags=re.M)
                if n != 1:
                    sys.exit("settle_deb: the control file has no Installed-Size")
                body = text.encode("utf-8")
                m.size = len(body)
            out.addfile(m, io.BytesIO(body) if body is not None else None)
    members[control_at] = (members[control_at][0], compress(names[control_at], fresh.getvalue()))
    with open(path, "wb") as f:
        f.write(write_ar(members))
    print(f"settle_deb: {path}: Installed-Size {kib} KiB")


if __name__ == "__main__":
    main()
