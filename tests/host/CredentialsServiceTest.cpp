#include "host/connectors/InMemoryCredentialsService.h"

#include "host/Exceptions.h"

#include "tests/QStringPrinter.h"
#include "tests/support/FakeConnectionModel.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

SecretMap Secrets(const QString& password) {
  return {{QStringLiteral("password"), password}, {QStringLiteral("priv-key"), QStringLiteral("-----BEGIN PRIVATE KEY-----")}};
}

TEST(CredentialsServiceTest, IdsAreDistinct128BitHex) {
  InMemoryCredentialsService service;
  static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
  std::set<TString> ids;
  for (int i = 0; i < 500; ++i) {
    const TString id = service.SaveCredentials({}, Secrets(QString::number(i)));
    EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 500u);
  // Equal secrets still get ids of their own.
  EXPECT_NE(service.SaveCredentials({}, Secrets(QStringLiteral("0"))), service.SaveCredentials({}, Secrets(QStringLiteral("0"))));
}

TEST(CredentialsServiceTest, KeepsGivesBackAndForgetsSecrets) {
  InMemoryCredentialsService service;
  QString password = QStringLiteral("hunter2-Sentinel");
  const TString first = service.SaveCredentials({{QStringLiteral("class"), QStringLiteral("snowflake")}}, Secrets(password));
  const TString second = service.SaveCredentials({}, {});

  EXPECT_EQ(service.GetCredentials(first), Secrets(password));
  SecretMap copy = service.GetCredentials(first);
  copy[QStringLiteral("password")] = QStringLiteral("changed");
  EXPECT_EQ(service.GetCredentials(first), Secrets(password)) << "a caller's copy is apart from what is kept";
  EXPECT_TRUE(service.GetCredentials(second).empty());

  const SecretMap held = service.GetCredentials(first);
  EXPECT_TRUE(service.RemoveCredentials(first));
  EXPECT_FALSE(service.RemoveCredentials(first));
  EXPECT_THROW(service.GetCredentials(first), HalvaneException);
  // Overwriting the removed secrets touches none of the caller's strings.
  EXPECT_EQ(password, QStringLiteral("hunter2-Sentinel"));
  EXPECT_EQ(held, Secrets(QStringLiteral("hunter2-Sentinel")));
  EXPECT_TRUE(service.GetCredentials(second).empty()) << "removing one id keeps the others";
}

TEST(CredentialsServiceTest, UnknownIdIsRefusedWithoutQuotingIt) {
  InMemoryCredentialsService service;
  const TString known = service.SaveCredentials({}, Secrets(QStringLiteral("x")));
  for (const TString& id : {QStringLiteral("0123456789abcdef0123456789abcdef"), known.toUpper(), known.left(31), TString()}) {
    try {
      service.GetCredentials(id);
      ADD_FAILURE() << "read with " << id.toStdString();
    } catch (const HalvaneException& e) {
      if (!id.isEmpty()) {
        EXPECT_EQ(std::string(e.what()).find(id.toStdString()), std::string::npos) << e.what();
      }
    }
  }
}

TEST(CredentialsServiceTest, ServesSeveralThreads) {
  InMemoryCredentialsService service;
  std::vector<std::vector<TString>> ids(4);
  std::atomic<int> faults{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < ids.size(); ++t) {
    threads.emplace_back([&service, &faults, &mine = ids[t], t] {
      for (int i = 0; i < 200; ++i) {
        const QString value = QStringLiteral("%1-%2").arg(t).arg(i);
        mine.push_back(service.SaveCredentials({}, Secrets(value)));
        if (service.GetCredentials(mine.back()) != Secrets(value)) ++faults;
        if (i % 2 == 0 && !service.RemoveCredentials(mine.back())) ++faults;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0);
  std::set<TString> all;
  for (const auto& mine : ids) all.insert(mine.begin(), mine.end());
  EXPECT_EQ(all.size(), 800u);
  EXPECT_EQ(service.GetCredentials(ids[3][199]), Secrets(QStringLiteral("3-199")));
}

TEST(CredentialsServiceTest, TheProcessServiceIsInMemoryByDefault) {
  const fake::ScopedInstall<CredentialsService, ICredentialsService> fresh(nullptr);
  EXPECT_NE(dynamic_cast<InMemoryCredentialsService*>(&CredentialsService::Instance()), nullptr);
  const TString id = CredentialsServiceHelpers::SaveCredentials({}, Secrets(QStringLiteral("p")));
  EXPECT_EQ(CredentialsService::Instance().GetCredentials(id), Secrets(QStringLiteral("p")));
}

}  // namespace
