#!/usr/bin/python3
"""Decrypts an encrypted .xls book with msoffcrypto-tool, independently of
the library: decrypt_book.py IN OUT PASSWORD.

Exit status 0 when OUT is written, 2 when the password does not open IN,
3 when msoffcrypto-tool is not installed, 4 for a book it does not take
(BIFF5, XOR obfuscation), 1 for any other failure.
"""
import sys

try:
    import msoffcrypto
except ImportError:
    sys.exit(3)


def main():
    src, dst, password = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(src, "rb") as f:
        try:
            office = msoffcrypto.OfficeFile(f)
        except msoffcrypto.exceptions.FileFormatError:
            return 4
        try:
            office.load_key(password=password)
        except msoffcrypto.exceptions.InvalidKeyError:
            return 2
        except msoffcrypto.exceptions.DecryptionError:
            return 4
        try:
            with open(dst, "wb") as out:
                office.decrypt(out)
        except msoffcrypto.exceptions.DecryptionError:
            return 4
    return 0


if __name__ == "__main__":
    sys.exit(main())
