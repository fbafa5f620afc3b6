/*
 * Decrypts a workbook stream in place, given its password. DecryptWorkbookStream walks the records
 * until it meets the one that describes the encryption, and MakeStreamCipher builds an XOR or RC4
 * cipher from that record's body, but only if the password matches the values stored there. The
 * bodies of later records then go through the cipher, apart from those IsPlainRecord names. Both
 * ciphers work from absolute stream positions, so record headers and plain records count even
 * though they are not decrypted, and each call must pass the true position of the body.
 */
#include "storage/decrypt.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "biff/record_ids.h"

namespace QorvexR::crypt {
namespace {

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ---- XOR obfuscation ----------------------------------------------------------

constexpr std::size_t kXorMaxPassword = 15;

constexpr std::uint16_t kXorInitialCode[kXorMaxPassword] = {
    0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
    0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};

constexpr std::uint16_t kXorMatrix[kXorMaxPassword * 7] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7,
    0x9DCF, 0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4,
    0x1BA8, 0x3750, 0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45,
    0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC,
    0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD,
    0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483,
    0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373,
    0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};

constexpr std::uint8_t kXorPad[kXorMaxPassword] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                                   0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

// The 8-bit password of XOR obfuscation: each character's low byte, or its
// high byte where the low one is 0; at most 15 characters.
std::vector<std::uint8_t> XorPasswordBytes(std::u16string_view password) {
  std::vector<std::uint8_t> out;
  for (char16_t c : password.substr(0, kXorMaxPassword)) {
    const auto lo = static_cast<std::uint8_t>(c & 0xFF);
    out.push_back(lo != 0 ? lo : static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// Folds the password from its last character to its first, rotating a 15-bit value left before
// each one and once more at the end. For the single byte 0x61 the value goes 0x61, then 0xC2, then
// 0xC3 with the length mixed in, and the result is 0xCE88.
std::uint16_t XorVerifier(const std::vector<std::uint8_t>& pw) {
  std::uint16_t v = 0;
  auto step = [&v] { v = static_cast<std::uint16_t>(((v >> 14) & 1) | ((v << 1) & 0x7FFF)); };
  for (auto it = pw.rbegin(); it != pw.rend(); ++it) {
    step();
    v ^= *it;
  }
  step();
  return static_cast<std::uint16_t>(v ^ pw.size() ^ 0xCE4B);
}

// Needs 1 to 15 characters, as the length selects the initial code. Each character uses seven
// matrix elements from the end backwards: the last character takes 104 to 98, the one before it 97
// to 91. With 15 characters the final decrement wraps element, but it is not used again.
std::uint16_t XorKey(const std::vector<std::uint8_t>& pw) {
  std::uint16_t key = kXorInitialCode[pw.size() - 1];
  std::size_t element = std::size(kXorMatrix) - 1;
  for (auto it = pw.rbegin(); it != pw.rend(); ++it) {
    std::uint8_t c = *it;
    for (int bit = 0; bit < 7; ++bit, --element) {
      // Tests bits 6 down to 0 as c shifts left; the top bit of the character has no influence on
      // the key.
      if (c & 0x40) key ^= kXorMatrix[element];
      c = static_cast<std::uint8_t>(c << 1);
    }
  }
  return key;
}

std::uint8_t Ror(std::uint8_t v, int n) { return static_cast<std::uint8_t>((v >> n) | (v << (8 - n))); }

class XorCipher final : public StreamCipher {
 public:
  // Fills all 16 slots from the password followed by pad bytes; odd slots are mixed with the key's
  // high byte and even slots with its low byte. For 5 characters, slot 5 takes pad 0, slots 4 to 0
  // the password, and slots 15 to 6 take pads 10 to 1.
  explicit XorCipher(const std::vector<std::uint8_t>& pw) {
    const std::uint16_t key = XorKey(pw);
    const auto hi = static_cast<std::uint8_t>(key >> 8), lo = static_cast<std::uint8_t>(key & 0xFF);
    auto put = [this](int at, std::uint8_t v, std::uint8_t k) {
      array_[static_cast<std::size_t>(at)] = Ror(static_cast<std::uint8_t>(v ^ k), 1);
    };
    int index = static_cast<int>(pw.size());
    // An odd length would break the high and low pairing of the loop below, so one pad byte and
    // the last character are placed first.
    if (index % 2 == 1) {
      put(index, kXorPad[0], hi);
      --index;
      put(index, pw.back(), lo);
    }
    while (index > 0) {
      --index;
      put(index, pw[static_cast<std::size_t>(index)], hi);
      --index;
      put(index, pw[static_cast<std::size_t>(index)], lo);
    }
    index = 15;
    int pad = 15 - static_cast<int>(pw.size());
    // pad starts out even for an odd length and odd for an even one. In the second case the last
    // pair also uses pad 0, which has not been placed before.
    while (pad > 0) {
      put(index--, kXorPad[pad--], hi);
      put(index--, kXorPad[pad--], lo);
    }
  }

  void DecryptBody(std::uint32_t bodyPos, std::span<std::uint8_t> body, std::size_t from) override {
    // The obfuscation array is indexed by stream position, counted on from
    // the end of the record.
    std::size_t index = (bodyPos + body.size() + from) % 16;
    // Bytes before from stay as they are but still count in the index: position 20 with a 10-byte
    // body and from 4 starts at slot (20 + 10 + 4) % 16 = 2. Nothing is carried from one call to
    // the next.
    for (std::size_t i = from; i < body.size(); ++i) {
      body[i] = Ror(static_cast<std::uint8_t>(body[i] ^ array_[index]), 5);
      index = (index + 1) % 16;
    }
  }

 private:
  std::array<std::uint8_t, 16> array_{};
};

std::unique_ptr<StreamCipher> MakeXorCipher(std::uint16_t key, std::uint16_t verifier,
                                            std::u16string_view password) {
  const std::vector<std::uint8_t> pw = XorPasswordBytes(password);
  // The empty test must come first because XorKey indexes by length minus one. Both stored values
  // have to match. Characters after the fifteenth were dropped, so they do not affect the result.
  if (pw.empty() || XorVerifier(pw) != verifier || XorKey(pw) != key) return nullptr;
  return std::make_unique<XorCipher>(pw);
}

// ---- RC4 ------------------------------------------------------------------------

constexpr std::uint32_t kRc4Block = 1024;

// The password of RC4 key derivation: UTF-16LE.
std::vector<std::uint8_t> Utf16Le(std::u16string_view s) {
  std::vector<std::uint8_t> out;
  for (char16_t c : s) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// Makes the RC4 key of one 1024-byte block of the stream.
class BlockKeys {
 public:
  // Rc4Cipher owns its key maker through a pointer to this base, so destruction has to be virtual.
  virtual ~BlockKeys() = default;
  virtual std::vector<std::uint8_t> Key(std::uint32_t block) const = 0;
};

// Version 1.1: MD5 of the password, five bytes of it with the salt sixteen
// times, MD5 of five bytes of that with the block number.
class Md5Keys final : public BlockKeys {
 public:
  // salt must point to 16 bytes. The second hash runs over 16 rounds of 5 + 16 bytes, 336 in all,
  // and only the first 5 bytes of its digest are kept for Key.
  Md5Keys(std::u16string_view password, const std::uint8_t* salt) {
    std::vector<std::uint8_t> pw = Utf16Le(password);
    std::uint8_t h0[MD5_DIGEST_SIZE];
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, pw.size(), pw.data());
    md5_digest(&ctx, sizeof h0, h0);
    md5_init(&ctx);
    for (int i = 0; i < 16; ++i) {
      md5_update(&ctx, 5, h0);
      md5_update(&ctx, 16, salt);
    }
    std::uint8_t h1[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof h1, h1);
    std::memcpy(base_.data(), h1, base_.size());
  }
  // The block number follows the 5 base bytes in little-endian order, and all 16 digest bytes
  // become the RC4 key.
  std::vector<std::uint8_t> Key(std::uint32_t block) const override {
    std::uint8_t in[9];
    std::memcpy(in, base_.data(), 5);
    PutLe32(in + 5, block);
    std::vector<std::uint8_t> key(MD5_DIGEST_SIZE);
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, sizeof in, in);
    md5_digest(&ctx, key.size(), key.data());
    return key;
  }

 private:
  std::array<std::uint8_t, 5> base_{};
};

// CryptoAPI: SHA-1 of the salt and the password, SHA-1 of that with the
// block number, cut to the key size; a 40-bit key is padded to 128 bits with
// zeros.
class Sha1Keys final : public BlockKeys {
 public:
  Sha1Keys(std::u16string_view password, std::span<const std::uint8_t> salt, std::size_t keyBytes)
      : keyBytes_(keyBytes) {
    std::vector<std::uint8_t> pw = Utf16Le(password);
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, salt.size(), salt.data());
    sha1_update(&ctx, pw.size(), pw.data());
    sha1_digest(&ctx, base_.size(), base_.data());
  }
  std::vector<std::uint8_t> Key(std::uint32_t block) const override {
    std::uint8_t num[4];
    PutLe32(num, block);
    std::uint8_t h[SHA1_DIGEST_SIZE];
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, base_.size(), base_.data());
    sha1_update(&ctx, sizeof num, num);
    sha1_digest(&ctx, sizeof h, h);
    // keyBytes_ may not exceed the 20-byte digest; MakeRc4Cipher allows 5 to 16. A 56-bit key
    // stays 7 bytes long, as only the 5-byte key is padded.
    std::vector<std::uint8_t> key(h, h + keyBytes_);
    if (keyBytes_ == 5) key.resize(16, 0);
    return key;
  }

 private:
  std::array<std::uint8_t, SHA1_DIGEST_SIZE> base_{};
  std::size_t keyBytes_;
};

class Rc4Cipher final : public StreamCipher {
 public:
  explicit Rc4Cipher(std::unique_ptr<BlockKeys> keys) : keys_(std::move(keys)) {}

  // Decrypts n bytes that stand at stream position pos.
  void Crypt(std::uint32_t pos, std::uint8_t* data, std::size_t n) {
    while (n > 0) {
      const std::uint32_t block = pos / kRc4Block, offset = pos % kRc4Block;
      // RC4 only runs forward, so a new block or a step back within the same block means starting
      // from the block's key again. This also guarantees offset >= offset_, so the subtraction
      // below cannot wrap.
      if (!keyed_ || block != block_ || offset < offset_) Rekey(block);
      Skip(offset - offset_);
      // Stops at the block boundary, where the key changes. For 100 bytes at position 1000, the
      // first round decrypts 24 bytes in block 0 and the second 76 bytes at the start of block 1.
      const std::size_t chunk = std::min<std::size_t>(n, kRc4Block - offset);
      arcfour_crypt(&ctx_, chunk, data, data);
      offset_ += static_cast<std::uint32_t>(chunk);
      pos += static_cast<std::uint32_t>(chunk);
      data += chunk;
      n -= chunk;
    }
  }

  void DecryptBody(std::uint32_t bodyPos, std::span<std::uint8_t> body, std::size_t from) override {
    if (from < body.size()) Crypt(bodyPos + static_cast<std::uint32_t>(from), body.data() + from, body.size() - from);
  }

 private:
  void Rekey(std::uint32_t block) {
    const std::vector<std::uint8_t> key = keys_->Key(block);
    arcfour_set_key(&ctx_, key.size(), key.data());
    block_ = block;
    offset_ = 0;
    keyed_ = true;
  }
  // Steps over n bytes of the key stream (n < 1024).
  void Skip(std::uint32_t n) {
    if (n == 0) return;
    arcfour_crypt(&ctx_, n, sink_.data(), sink_.data());  // what sink_ holds does not matter
    offset_ += n;
  }

  std::unique_ptr<BlockKeys> keys_;
  arcfour_ctx ctx_{};
  std::array<std::uint8_t, kRc4Block> sink_{};
  // offset_ counts the key stream bytes of block_ already used. It may reach 1024, after which the
  // next call rekeys because every offset is smaller.
  std::uint32_t block_ = 0, offset_ = 0;
  bool keyed_ = false;
};

// Decrypts the verifier and its hash with the key of block 0 and compares
// the verifier's hash with the stored one.
bool Rc4Verifies(Rc4Cipher& cipher, const std::uint8_t* verifier, const std::uint8_t* hash, std::size_t hashSize,
                 bool sha1) {
  std::uint8_t plain[16 + SHA1_DIGEST_SIZE];
  std::memcpy(plain, verifier, 16);
  std::memcpy(plain + 16, hash, hashSize);
  // The verifier and its hash share one run of the key stream, so they are placed side by side and
  // decrypted in a single call. The cipher is left at offset 32 for MD5 or 36 for SHA-1, and later
  // calls skip on from there or rekey.
  cipher.Crypt(0, plain, 16 + hashSize);
  std::uint8_t digest[SHA1_DIGEST_SIZE];
  if (sha1) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, 16, plain);
    sha1_digest(&ctx, SHA1_DIGEST_SIZE, digest);
  } else {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, 16, plain);
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
  }
  return std::memcmp(digest, plain + 16, hashSize) == 0;
}

// Takes the whole record body including its leading type field, so offsets count from there. A
// null result covers a wrong password as well as a short body or an unsupported variant.
std::unique_ptr<StreamCipher> MakeRc4Cipher(std::span<const std::uint8_t> b, std::u16string_view password) {
  if (b.size() < 6 || password.empty() || password.size() > 255) return nullptr;
  const std::uint16_t major = Le16(b.data() + 2), minor = Le16(b.data() + 4);
  if (major == 1 && minor == 1) {
    // The fields are the salt at 6, the verifier at 22 and its hash at 38, each 16 bytes long,
    // which ends at 54.
    if (b.size() < 54) return nullptr;
    auto cipher = std::make_unique<Rc4Cipher>(std::make_unique<Md5Keys>(password, b.data() + 6));
    if (!Rc4Verifies(*cipher, b.data() + 22, b.data() + 38, MD5_DIGEST_SIZE, false)) return nullptr;
    return cipher;
  }
  if (major < 2 || major > 4 || minor != 2 || b.size() < 14) return nullptr;
  const std::uint32_t headerSize = Le32(b.data() + 10);
  // The length was checked to be at least 14, so the subtraction cannot wrap. The lower bound
  // covers the header fields read below.
  if (headerSize < 32 || headerSize > b.size() - 14) return nullptr;
  const std::uint8_t* header = b.data() + 14;
  const std::uint32_t cipherId = Le32(header + 8), hashId = Le32(header + 12);
  std::uint32_t keyBits = Le32(header + 16);
  // A size of 0 stands for 40 bits, which gives a 5-byte key that Sha1Keys then pads.
  if (keyBits == 0) keyBits = 40;
  if ((cipherId != 0 && cipherId != 0x6801) || (hashId != 0 && hashId != 0x8004) || keyBits < 40 ||
      keyBits > 128 || keyBits % 8 != 0)
    return nullptr;
  const std::size_t v = 14 + std::size_t(headerSize);  // the verifier
  // From v come the salt size, the salt at v + 4, the verifier at v + 20, the hash size at v + 36
  // and the hash at v + 40, 60 bytes together. With a 32-byte header v is 46, so the body needs at
  // least 106 bytes.
  if (b.size() - v < 4 + 16 + 16 + 4 + SHA1_DIGEST_SIZE) return nullptr;
  const std::uint32_t saltSize = Le32(b.data() + v), hashSize = Le32(b.data() + v + 36);
  if (saltSize != 16 || hashSize != SHA1_DIGEST_SIZE) return nullptr;
  auto cipher = std::make_unique<Rc4Cipher>(
      std::make_unique<Sha1Keys>(password, b.subspan(v + 4, 16), std::size_t(keyBits / 8)));
  if (!Rc4Verifies(*cipher, b.data() + v + 20, b.data() + v + 40, SHA1_DIGEST_SIZE, true)) return nullptr;
  return cipher;
}

}  // namespace

// These records are stored unencrypted even after the encryption record; running them through the
// cipher would garble them.
bool IsPlainRecord(std::uint16_t id) {
  switch (id) {
    case kRecBof:
    case kRecFilePass:
    case kRecUsrExcl:
    case kRecFileLock:
    case kRecInterfaceHdr:
    case kRecRrdInfo:
    case kRecRrdHead:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<StreamCipher> MakeStreamCipher(std::span<const std::uint8_t> filePass, bool biff8,
                                               std::u16string_view password) {
  // The older layout has no type field, so the key and verifier come first; with biff8 they follow
  // a 2-byte type.
  if (!biff8) {
    if (filePass.size() < 4) return nullptr;
    return MakeXorCipher(Le16(filePass.data()), Le16(filePass.data() + 2), password);
  }
  if (filePass.size() < 2) return nullptr;
  switch (Le16(filePass.data())) {
    case 0:
      if (filePass.size() < 6) return nullptr;
      return MakeXorCipher(Le16(filePass.data() + 2), Le16(filePass.data() + 4), password);
    case 1:
      return MakeRc4Cipher(filePass, password);
    default:
      return nullptr;
  }
}

StreamEncryption DecryptWorkbookStream(std::vector<std::uint8_t>& stream, bool biff8,
                                       std::u16string_view password) {
  std::unique_ptr<StreamCipher> cipher;
  const std::size_t size = stream.size();
  std::size_t pos = 0;
  // pos does not pass size, because n is cut to the bytes present, so the subtraction cannot wrap.
  // Fewer than 4 bytes left cannot hold a record header.
  while (size - pos >= 4) {
    const std::uint16_t id = Le16(stream.data() + pos), len = Le16(stream.data() + pos + 2);
    if (len > kMaxRecordBody) break;  // the readers end there
    const std::size_t body = pos + 4;
    const std::size_t n = std::min<std::size_t>(len, size - body);
    std::span<std::uint8_t> bytes(stream.data() + body, n);
    if (!cipher) {
      if (id == kRecFilePass) {
        cipher = MakeStreamCipher(bytes, biff8, password);
        // Nothing has been decrypted yet at this point, so the stream is unchanged when the
        // password or the scheme is refused.
        if (!cipher) return StreamEncryption::kPassword;
      } else if (id == kRecEof) {
        // An end record before any encryption record settles that the stream is plain, so the rest
        // need not be walked. Once a cipher exists, end records no longer stop the loop and the
        // following substreams are decrypted too.
        return StreamEncryption::kNone;
      }
    } else if (!IsPlainRecord(id)) {
      // The first 4 bytes of this record are left as they stand. The minimum below keeps from
      // within a body that is shorter than that.
      const std::size_t from = id == kRecBoundSheet ? 4 : 0;
      cipher->DecryptBody(static_cast<std::uint32_t>(body), bytes, std::min(from, n));
    }
    pos = body + n;
  }
  return cipher ? StreamEncryption::kDecrypted : StreamEncryption::kNone;
}

}  // namespace QorvexR::crypt
