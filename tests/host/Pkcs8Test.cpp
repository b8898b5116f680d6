#include "host/crypto/Pkcs8.h"

#include "host/Exceptions.h"

#include "tests/QStringPrinter.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Never to appear in any message.
const char kSentinel[] = "Sentinel-Pass-Phrase-4c1e";

// A key of the test's own, written by OpenSSL directly, so that what the host reads is not only
// what the host wrote.
class Pkcs8Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
    ASSERT_NE(s_key, nullptr);
    s_plain = new std::string(Pem(nullptr, ""));
    s_encrypted = new std::string(Pem(EVP_aes_256_cbc(), "pässwörd ✓"));
  }
  static void TearDownTestSuite() {
    EVP_PKEY_free(s_key);
    delete s_plain;
    delete s_encrypted;
  }

  static std::string Pem(const EVP_CIPHER* cipher, const char* passPhrase) {
    BIO* bio = BIO_new(BIO_s_mem());
    std::string pass(passPhrase);
    EXPECT_EQ(PEM_write_bio_PKCS8PrivateKey(bio, s_key, cipher, cipher ? pass.data() : nullptr,
                                            cipher ? static_cast<int>(pass.size()) : 0, nullptr, nullptr),
              1);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(size));
    BIO_free(bio);
    return text;
  }

  static std::vector<char> Bytes(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }
  static std::string Text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

  // The message of a refused read; it quotes neither the pass phrase nor a line of the key.
  static std::string Refusal(const std::string& pem, const TString& passPhrase) {
    try {
      ReadPkcs8PrivateKey(Bytes(pem), passPhrase);
    } catch (const HalvaneException& e) {
      const std::string message = e.what();
      if (!passPhrase.isEmpty()) {
        EXPECT_EQ(message.find(passPhrase.toStdString()), std::string::npos) << message;
      }
      EXPECT_EQ(message.find(kSentinel), std::string::npos) << message;
      for (const std::string& line : {s_plain->substr(28, 64), s_encrypted->substr(38, 64)})
        EXPECT_EQ(message.find(line), std::string::npos) << message;
      return message;
    }
    ADD_FAILURE() << "the key was read";
    return std::string();
  }

  static EVP_PKEY* s_key;
  static std::string* s_plain;
  static std::string* s_encrypted;
};

EVP_PKEY* Pkcs8Test::s_key = nullptr;
std::string* Pkcs8Test::s_plain = nullptr;
std::string* Pkcs8Test::s_encrypted = nullptr;

TEST_F(Pkcs8Test, ReadsKeysOfOpenSslAndWritesThemBack) {
  const PrivateKey plain = ReadPkcs8PrivateKey(Bytes(*s_plain), TString());
  ASSERT_FALSE(plain.IsNull());
  EXPECT_EQ(plain.GetAlgorithm(), QStringLiteral("RSA"));
  EXPECT_EQ(Text(WritePkcs8PrivateKey(plain, TString())), *s_plain);
  // A pass phrase given for a key that needs none is not used.
  EXPECT_FALSE(ReadPkcs8PrivateKey(Bytes(*s_plain), QString::fromLatin1(kSentinel)).IsNull());

  // The pass phrase reaches OpenSSL as UTF-8, as other tools write it.
  const PrivateKey decrypted = ReadPkcs8PrivateKey(Bytes(*s_encrypted), QString::fromUtf8("pässwörd ✓"));
  EXPECT_EQ(Text(WritePkcs8PrivateKey(decrypted, TString())), *s_plain);

  const std::string encrypted = Text(WritePkcs8PrivateKey(plain, QString::fromLatin1(kSentinel)));
  EXPECT_EQ(encrypted.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u) << encrypted.substr(0, 40);
  const PrivateKey back = ReadPkcs8PrivateKey(Bytes(encrypted), QString::fromLatin1(kSentinel));
  EXPECT_EQ(Text(WritePkcs8PrivateKey(back, TString())), *s_plain);
  EXPECT_EQ(PrivateKey().GetAlgorithm(), QString());
}

TEST_F(Pkcs8Test, RefusesWrongPassPhrasesAndDamagedTextWithoutQuotingThem) {
  EXPECT_NE(Refusal(*s_encrypted, QString::fromLatin1(kSentinel)).find("pass phrase is wrong"), std::string::npos);
  EXPECT_NE(Refusal(*s_encrypted, TString()).find("no pass phrase was given"), std::string::npos);

  // Damage that leaves the structure readable changes the key's numbers: they no longer fit.
  std::string damaged = *s_plain;
  for (size_t i = 100; i < 140; ++i) damaged[i] = damaged[i] == 'A' ? 'B' : 'A';
  EXPECT_NE(Refusal(damaged, TString()).find("damaged"), std::string::npos);
  std::string damagedHeader = *s_plain;
  damagedHeader.replace(28, 8, "AAAAAAAA");
  EXPECT_NE(Refusal(damagedHeader, TString()).find("no private key"), std::string::npos);
  EXPECT_NE(Refusal(s_plain->substr(0, s_plain->size() / 2), TString()).find("no private key"), std::string::npos);
  EXPECT_NE(Refusal(std::string(kSentinel), TString()).find("no private key"), std::string::npos);

  std::string damagedEncrypted = *s_encrypted;
  for (size_t i = 200; i < 240; ++i) damagedEncrypted[i] = damagedEncrypted[i] == 'A' ? 'B' : 'A';
  Refusal(damagedEncrypted, QString::fromUtf8("pässwörd ✓"));

  const std::string oversized = *s_plain + std::string(kMaxPrivateKeyBytes, '\n');
  EXPECT_NE(Refusal(oversized, TString()).find("larger than 64 KiB"), std::string::npos);

  EXPECT_THROW(WritePkcs8PrivateKey(PrivateKey(), TString()), LogicException);
}

}  // namespace
