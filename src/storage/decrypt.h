// Decryption of workbook streams saved with a password to open.
//
// A FILEPASS record in the globals says that every record after it is
// encrypted, except for the record headers, the records listed in
// IsPlainRecord and the first 4 bytes (the sheet's stream position) of each
// BOUNDSHEET. The cipher runs over stream positions: a byte is decrypted with
// the key stream at its own position, whether the bytes before it were
// encrypted or not.
//
// FILEPASS body, BIFF5 (XOR obfuscation only):
//   OFFSET SIZE DESCRIPTION
//   0      2    key
//   2      2    password verifier
//
// FILEPASS body, BIFF8:
//   OFFSET SIZE DESCRIPTION
//   0      2    method: 0 XOR obfuscation, 1 RC4
//   XOR obfuscation:
//   2      2    key
//   4      2    password verifier
//   RC4, version 1.1 (MD5 key derivation):
//   2      2    major version (1)
//   4      2    minor version (1)
//   6      16   salt
//   22     16   encrypted verifier
//   38     16   encrypted MD5 of the verifier
//   RC4 CryptoAPI, version 2.2, 3.2 or 4.2 (SHA-1 key derivation):
//   2      2    major version (2, 3 or 4)
//   4      2    minor version (2)
//   6      4    flags
//   10     4    header size n
//   14     n    header: 0 flags, 4 extra size, 8 cipher id (0x6801 RC4),
//               12 hash id (0x8004 SHA-1), 16 key size in bits (0: 40),
//               20 provider type, 24 8 reserved, 32 provider name (UTF-16)
//   14+n   4    salt size (16)
//   18+n   16   salt
//   34+n   16   encrypted verifier
//   50+n   4    verifier hash size (20)
//   54+n   20   encrypted SHA-1 of the verifier
//
// RC4 is keyed anew for every 1024-byte block of the stream, with the block
// number in the key derivation. Hashes and RC4 come from nettle.
#ifndef QORVEX_STORAGE_DECRYPT_H
#define QORVEX_STORAGE_DECRYPT_H

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace QorvexR::crypt {

// The file format's built-in password, used for books encrypted without a
// password of the user's: the desktop program stores a
// book whose structure is locked, or that is only write-protected, encrypted
// with it and opens such a book without asking.
inline constexpr std::u16string_view kDefaultOpenPassword = u"VelvetSweatshop";

// Records that stay unencrypted in an encrypted stream: BOF, FILEPASS,
// USREXCL, FILELOCK, INTERFACEHDR, RRDINFO, RRDHEAD.
bool IsPlainRecord(std::uint16_t id);

class StreamCipher {
 public:
  virtual ~StreamCipher() = default;
  // Decrypts body[from..] in place; body is the whole body of a record that
  // starts at stream position bodyPos.
  virtual void DecryptBody(std::uint32_t bodyPos, std::span<std::uint8_t> body, std::size_t from) = 0;
};

// The cipher that a FILEPASS body describes, keyed with password; null when
// the body is malformed or of a method not known, or when the password does
// not match its verifier.
std::unique_ptr<StreamCipher> MakeStreamCipher(std::span<const std::uint8_t> filePass, bool biff8,
                                               std::u16string_view password);

enum class StreamEncryption {
  kNone,       // no FILEPASS in the globals: nothing changed
  kDecrypted,  // every encrypted byte of the stream is decrypted
  kPassword,   // FILEPASS does not open with the password: nothing changed
};

// Decrypts a workbook stream in place when its globals hold a FILEPASS that
// opens with password. Records keep their places; FILEPASS stays.
StreamEncryption DecryptWorkbookStream(std::vector<std::uint8_t>& stream, bool biff8,
                                       std::u16string_view password = kDefaultOpenPassword);

}  // namespace QorvexR::crypt

#endif  // QORVEX_STORAGE_DECRYPT_H
