#include "host/crypto/Pkcs8.h"

#include "host/Exceptions.h"

#include "tests/QStringPrinter.h"
#include "tests/support/TestCrypto.h"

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
  static const testcrypto::TestKey& Key() {
    static const testcrypto::TestKey key(2048);
    return key;
  }
  static std::vector<char> Bytes(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }
  static std::string Text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

  // The message of a refused read; it quotes neither the pass phrase nor a line of the key.
  std::string Refusal(const std::string& pem, const TString& passPhrase) const {
    try {
      ReadPkcs8PrivateKey(Bytes(pem), passPhrase);
    } catch (const HalvaneException& e) {
      const std::string message = e.what();
      if (!passPhrase.isEmpty()) {
        EXPECT_EQ(message.find(passPhrase.toStdString()), std::string::npos) << message;
      }
      EXPECT_EQ(message.find(kSentinel), std::string::npos) << message;
      for (const std::string& line : {plainPem.substr(28, 64), encryptedPem.substr(38, 64)})
        EXPECT_EQ(message.find(line), std::string::npos) << message;
      return message;
    }
    ADD_FAILURE() << "the key was read";
    return std::string();
  }

  const std::string plainPem = Key().Pkcs8();
  const std::string encryptedPem = Key().Pkcs8("pässwörd ✓");
};

TEST_F(Pkcs8Test, ReadsKeysOfOpenSslAndWritesThemBack) {
  const PrivateKey plain = ReadPkcs8PrivateKey(Bytes(plainPem), TString());
  ASSERT_FALSE(plain.IsNull());
  EXPECT_EQ(plain.GetAlgorithm(), QStringLiteral("RSA"));
  EXPECT_EQ(Text(WritePkcs8PrivateKey(plain, TString())), plainPem);
  // A pass phrase given for a key that needs none is not used.
  EXPECT_FALSE(ReadPkcs8PrivateKey(Bytes(plainPem), QString::fromLatin1(kSentinel)).IsNull());

  // The pass phrase reaches OpenSSL as UTF-8, as other tools write it.
  const PrivateKey decrypted = ReadPkcs8PrivateKey(Bytes(encryptedPem), QString::fromUtf8("pässwörd ✓"));
  EXPECT_EQ(Text(WritePkcs8PrivateKey(decrypted, TString())), plainPem);

  const std::string encrypted = Text(WritePkcs8PrivateKey(plain, QString::fromLatin1(kSentinel)));
  EXPECT_EQ(encrypted.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u) << encrypted.substr(0, 40);
  const PrivateKey back = ReadPkcs8PrivateKey(Bytes(encrypted), QString::fromLatin1(kSentinel));
  EXPECT_EQ(Text(WritePkcs8PrivateKey(back, TString())), plainPem);
  EXPECT_EQ(PrivateKey().GetAlgorithm(), QString());
}

TEST_F(Pkcs8Test, RefusesWrongPassPhrasesAndDamagedTextWithoutQuotingThem) {
  EXPECT_NE(Refusal(encryptedPem, QString::fromLatin1(kSentinel)).find("pass phrase is wrong"), std::string::npos);
  EXPECT_NE(Refusal(encryptedPem, TString()).find("no pass phrase was given"), std::string::npos);

  // Damage that leaves the structure readable changes the key's numbers: they no longer fit.
  std::string damaged = plainPem;
  for (size_t i = 100; i < 140; ++i) damaged[i] = damaged[i] == 'A' ? 'B' : 'A';
  EXPECT_NE(Refusal(damaged, TString()).find("damaged"), std::string::npos);
  std::string damagedHeader = plainPem;
  damagedHeader.replace(28, 8, "AAAAAAAA");
  EXPECT_NE(Refusal(damagedHeader, TString()).find("no private key"), std::string::npos);
  EXPECT_NE(Refusal(plainPem.substr(0, plainPem.size() / 2), TString()).find("no private key"), std::string::npos);
  EXPECT_NE(Refusal(std::string(kSentinel), TString()).find("no private key"), std::string::npos);

  std::string damagedEncrypted = encryptedPem;
  for (size_t i = 200; i < 240; ++i) damagedEncrypted[i] = damagedEncrypted[i] == 'A' ? 'B' : 'A';
  Refusal(damagedEncrypted, QString::fromUtf8("pässwörd ✓"));

  const std::string oversized = plainPem + std::string(kMaxPrivateKeyBytes, '\n');
  EXPECT_NE(Refusal(oversized, TString()).find("larger than 64 KiB"), std::string::npos);

  EXPECT_THROW(WritePkcs8PrivateKey(PrivateKey(), TString()), LogicException);
}

}  // namespace
