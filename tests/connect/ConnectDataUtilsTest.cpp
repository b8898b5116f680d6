#include "connect/ConnectDataUtils.h"

#include "host/Exceptions.h"
#include "host/app/StringIds.h"
#include "host/app/StringTable.h"
#include "host/crypto/Pkcs8.h"
#include "tests/support/ConnectServices.h"
#include "tests/support/TestCrypto.h"
#include "tests/support/TestFiles.h"

#include "tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using AuthenticationEnums::AuthOption;
using Attrs = ConnectionAttributeMap;

TString T(const char* text) { return QString::fromUtf8(text); }

const char kSentinelPassword[] = "S3ntinel-Passw0rd";
const char kSentinelPassPhrase[] = "S3ntinel-PassPhrase";

class ConnectDataUtilsTest : public ::testing::Test {
 protected:
  ConnectDataUtilsTest() { services.SetFlags(false, false); }

  std::unique_ptr<DSConnectorParams> Convert() { return Convert(rel); }
  std::unique_ptr<DSConnectorParams> Convert(RefCntPtr<const DSConnectionConfig> config) {
    return ConnectDataUtils::DSParamsFromPresModel(std::move(config), record);
  }
  void ShowFields(std::initializer_list<const char*> flags) {
    for (const char* flag : flags) rel->rel.flags.insert(QLatin1String(flag));
  }
  // The connector attributes the record hands back; flags on for the field-driven path.
  void UseConnectionFields(const RefCntPtr<fake::FieldsModel>& fields, std::map<TString, TString> attributes) {
    services.SetFlags(true, true);
    rel->rel.fields = fields;
    record->SetConnectorAttributes(std::move(attributes));
  }

  fake::ConnectServices services;
  RefCntPtr<fake::RelationalConfig> rel = MakeRefCnt<fake::RelationalConfig>();
  RefCntPtr<ConnectionParamsPresModel> record = MakeRefCnt<ConnectionParamsPresModel>();
  // What the fixed path always writes for "postgres" with nothing shown and nothing entered.
  const Attrs baseline = {{T("class"), T("postgres")}, {T("password"), TString()}};
};

Attrs With(Attrs attrs, std::initializer_list<std::pair<const char*, const char*>> more) {
  for (const auto& [name, value] : more) attrs[T(name)] = T(value);
  return attrs;
}

// --- The field-driven path -------------------------------------------------------------------

TEST_F(ConnectDataUtilsTest, FieldDrivenPathTakesTheListedConnectorAttributes) {
  auto fields = MakeRefCnt<fake::FieldsModel>();
  for (const char* name : {"server", "port", "schema", "authentication"}) fields->Add(T(name));
  fields->Add(T("password"), true);
  fields->Add(T("warehouse"), false, {{T("authentication"), T("auth-user-pass")}});
  fields->Add(T("role"), false, {{T("authentication"), T("auth-keypair")}});
  UseConnectionFields(fields, {{T("server"), T("db")},
                               {T("schema"), TString()},
                               {T("authentication"), T("auth-user-pass")},
                               {T("password"), T(kSentinelPassword)},
                               {T("warehouse"), T("wh")},
                               {T("role"), T("analyst")},
                               {T("unlisted"), T("x")}});
  ShowFields({"ShowServerNamePrompt"});
  record->SetServer(T("fixed path only"));

  std::unique_ptr<DSConnectorParams> params = Convert();
  EXPECT_EQ(params->Attributes(), (Attrs{{T("class"), T("postgres")},
                                         {T("server"), T("db")},
                                         {T("authentication"), T("auth-user-pass")},
                                         {T("password"), T(kSentinelPassword)},
                                         {T("warehouse"), T("wh")}}));
  EXPECT_EQ(params->SecureNames(), std::set<TString>{T("password")});

  // An empty authentication is skipped as an empty schema is; other fields are written empty.
  record->SetConnectorAttributes(
      {{T("server"), TString()}, {T("schema"), T("public")}, {T("authentication"), TString()}});
  params = Convert();
  EXPECT_EQ(params->Attributes(),
            (Attrs{{T("class"), T("postgres")}, {T("server"), TString()}, {T("schema"), T("public")}}));
}

TEST_F(ConnectDataUtilsTest, FieldListNamingTheHostIdsIsRefusedBeforeAnyField) {
  for (const auto& [name, expression] :
       {std::pair{"credential-id", "!fields.count(DataConnectionAttrs::attrCredentialId)"},
        std::pair{"connection-id", "!fields.count(DataConnectionAttrs::attrConnectionId)"}}) {
    auto fields = MakeRefCnt<fake::FieldsModel>();
    fields->Add(T("server"));
    fields->Add(T(name));
    UseConnectionFields(fields, {{T("server"), T("db")}, {T(name), T("id")}});
    try {
      Convert();
      ADD_FAILURE() << name;
    } catch (const LogicException& e) {
      EXPECT_EQ(e.GetExpression(), T(expression));
    }
    EXPECT_EQ(fields->getFieldCalls, 0) << name;
  }
}

TEST_F(ConnectDataUtilsTest, FixedPathWhenTheFlagIsOffTheConfigurationNotRelationalOrNoFieldApplies) {
  auto fields = MakeRefCnt<fake::FieldsModel>();
  fields->Add(T("server"), false, {{T("authentication"), T("never")}});
  UseConnectionFields(fields, {{T("server"), T("from fields")}});
  ShowFields({"ShowServerNamePrompt"});
  record->SetServer(T("from the dialog"));
  const Attrs fixed = With(baseline, {{"server", "from the dialog"}});
  EXPECT_EQ(Convert()->Attributes(), fixed);  // the model lists nothing under this filter

  rel->rel.fields = nullptr;
  EXPECT_EQ(Convert()->Attributes(), fixed);

  fields->Add(T("server"));
  rel->rel.fields = fields;
  services.SetFlags(false, true);
  EXPECT_EQ(Convert()->Attributes(), fixed);

  services.SetFlags(true, true);
  auto cube = MakeRefCnt<fake::HierarchicalConfig>();
  EXPECT_EQ(Convert(cube)->Attributes(), baseline);
}

TEST_F(ConnectDataUtilsTest, OAuthSignInsOnTheFieldDrivenPathTakeTheOAuthAttributes) {
  auto fields = MakeRefCnt<fake::FieldsModel>();
  fields->Add(T("authentication"));
  record->SetOAuthAttributes({{T("instanceurl"), T("https://eu.nimbara.example")}, {T("access-token"), T("t")}});
  for (const char* authentication : {"oauth", "auth-oauth", "auth-oauth-service-account"}) {
    UseConnectionFields(fields, {{T("authentication"), T(authentication)}});
    for (const char* connectionClass : {"nimbara", "nimbara-zeltra", "postgres"}) {
      rel->state.className = T(connectionClass);
      const std::unique_ptr<DSConnectorParams> params = Convert();
      EXPECT_EQ(params->OAuthAttributes(), record->GetOAuthAttributes()) << authentication;
      EXPECT_EQ(params->InstanceUrl(), T(connectionClass) == T("postgres") ? TString() : T("https://eu.nimbara.example"))
          << connectionClass;
    }
  }
  UseConnectionFields(fields, {{T("authentication"), T("auth-user-pass")}});
  EXPECT_TRUE(Convert()->OAuthAttributes().empty());
}

class KeyPairTest : public ConnectDataUtilsTest {
 protected:
  KeyPairTest() {
    rel->state.className = T("snowflake");
    fields->Add(T("authentication"));
    fields->Add(T("priv-key-file"), false, {{T("authentication"), T("auth-keypair")}});
    fields->Add(T("priv-key-file-pwd"), true, {{T("authentication"), T("auth-keypair")}});
  }

  void UseKeyFile(const std::string& pem, const TString& passPhrase) {
    std::map<TString, TString> attributes = {{T("authentication"), T("auth-keypair")},
                                             {T("priv-key-file"), testfiles::WriteFile(dir, T("key.p8"), pem)}};
    if (!passPhrase.isEmpty()) attributes[T("priv-key-file-pwd")] = passPhrase;
    UseConnectionFields(fields, attributes);
  }

  QTemporaryDir dir;
  testcrypto::TestKey key;
  RefCntPtr<fake::FieldsModel> fields = MakeRefCnt<fake::FieldsModel>();
};

TEST_F(KeyPairTest, TheDecryptedKeyReplacesTheKeyFileAndItsPassPhrase) {
  UseKeyFile(key.Pkcs8("right phrase"), T("right phrase"));
  std::unique_ptr<DSConnectorParams> params = Convert();
  const TString text = params->GetStringValue(T("priv-key"));
  EXPECT_TRUE(text.startsWith(T("-----BEGIN PRIVATE KEY-----"))) << text.toStdString();
  EXPECT_TRUE(key.IsSameKey(text));
  EXPECT_EQ(params->Attributes(), (Attrs{{T("class"), T("snowflake")},
                                         {T("authentication"), T("auth-keypair")},
                                         {T("priv-key"), text}}));
  EXPECT_EQ(params->SecureNames(), (std::set<TString>{T("priv-key"), T("priv-key-file-pwd")}));

  // An unencrypted key file is taken as it is.
  UseKeyFile(key.Pkcs8(), TString());
  EXPECT_EQ(Convert()->GetStringValue(T("priv-key")), QString::fromStdString(key.Pkcs8()));
}

// Each gate of the step closed alone: no key is read, and a listed key file stays a file name.
TEST_F(KeyPairTest, TheKeyIsReadOnlyForASnowflakeKeyPairSignInWithAKeyFileUnderTheRemoteFlag) {
  const TString keyFile = testfiles::WriteFile(dir, T("key.p8"), key.Pkcs8("right phrase"));
  struct Gate {
    const char* closed;
    bool remoteFlag;
    const char* connectionClass;
    const char* authentication;
    bool hasKeyFile;
  };
  for (const Gate& gate : {Gate{"remote flag", false, "snowflake", "auth-keypair", true},
                           Gate{"class", true, "postgres", "auth-keypair", true},
                           Gate{"sign-in", true, "snowflake", "auth-user-pass", true},
                           Gate{"key file", true, "snowflake", "auth-keypair", false}}) {
    SCOPED_TRACE(gate.closed);
    std::map<TString, TString> attributes = {{T("authentication"), T(gate.authentication)},
                                             {T("priv-key-file-pwd"), T("right phrase")}};
    if (gate.hasKeyFile) attributes[T("priv-key-file")] = keyFile;
    UseConnectionFields(fields, attributes);
    services.SetFlags(true, gate.remoteFlag);
    rel->state.className = T(gate.connectionClass);
    std::unique_ptr<DSConnectorParams> params;
    ASSERT_NO_THROW(params = Convert());
    EXPECT_FALSE(params->Attributes().count(T("priv-key")));
    const bool listed = gate.hasKeyFile && T(gate.authentication) == T("auth-keypair");
    EXPECT_EQ(params->GetStringValue(T("priv-key-file")), listed ? keyFile : TString());
  }
}

TEST_F(KeyPairTest, AKeyFileLargerThanAnyKeyIsRefusedByItsName) {
  // Unencrypted, the text would otherwise become the key as it is.
  UseKeyFile(std::string(kMaxPrivateKeyBytes, 'k') + kSentinelPassPhrase, TString());
  try {
    Convert();
    FAIL() << "no exception";
  } catch (const HalvaneException& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("key.p8\" is larger than 64 KiB"), std::string::npos) << message;
    EXPECT_EQ(message.find(kSentinelPassPhrase), std::string::npos) << message;
  }
}

// --- The fixed path --------------------------------------------------------------------------

TEST_F(ConnectDataUtilsTest, AShownFieldIsAlwaysWrittenAHiddenOneOnlyWithAValue) {
  using Setter = void (ConnectionParamsPresModel::*)(const TString&);
  struct Field {
    const char* shownBy;
    Setter set;
    const char* attribute;
    bool writtenWhenHidden;
  };
  const Field fields[] = {
      {"ShowConnectionPrompt", &ConnectionParamsPresModel::SetConnectionType, "connection-type", true},
      {"ShowServerNamePrompt", &ConnectionParamsPresModel::SetServer, "server", true},
      {"ShowPortPrompt", &ConnectionParamsPresModel::SetPort, "port", true},
      {"ShowServiceNamePrompt", &ConnectionParamsPresModel::SetService, "service", true},
      {"ShowDBNamePrompt", &ConnectionParamsPresModel::SetDatabase, "dbname", true},
      {"ShowDBWHNamePrompt", &ConnectionParamsPresModel::SetDatabaseWarehouse, "warehouse", true},
      {"ShowVendor1NamePrompt", &ConnectionParamsPresModel::SetVendor1, "vendor1", true},
      {"ShowVendor2NamePrompt", &ConnectionParamsPresModel::SetVendor2, "vendor2", true},
      {"ShowVendor3NamePrompt", &ConnectionParamsPresModel::SetVendor3, "vendor3", true},
      {"ShowDriverConfig", &ConnectionParamsPresModel::SetODBCStringExtras, "odbc-connect-string-extras", false},
      {"ShowInstanceUrlPrompt", &ConnectionParamsPresModel::SetInstanceUrl, "instanceurl", false},
      {"ShowImportSSLCertLabel", &ConnectionParamsPresModel::SetSSLCert, "sslcert", false},
  };
  for (const Field& field : fields) {
    rel->rel.flags.clear();
    record = MakeRefCnt<ConnectionParamsPresModel>();
    EXPECT_EQ(Convert()->Attributes(), baseline) << "hidden and empty: " << field.attribute;
    ((*record).*field.set)(T("value"));
    EXPECT_EQ(Convert()->Attributes(), field.writtenWhenHidden ? With(baseline, {{field.attribute, "value"}}) : baseline)
        << "hidden with a value: " << field.attribute;
    ((*record).*field.set)(TString());
    ShowFields({field.shownBy});
    EXPECT_EQ(Convert()->Attributes(), With(baseline, {{field.attribute, ""}}))
        << "shown and empty: " << field.attribute;
  }

  // The schema has no widget to show: written only with a value.
  rel->rel.flags.clear();
  record = MakeRefCnt<ConnectionParamsPresModel>();
  record->SetSchema(T("public"));
  EXPECT_EQ(Convert()->Attributes(), With(baseline, {{"schema", "public"}}));
}

TEST_F(ConnectDataUtilsTest, CheckBoxesAndTheClientSSLBoxAreWrittenOnlyWhenShown) {
  record->SetReadUncommitted(true);
  record->SetRequireEncryption(true);
  record->SetRequireSSL(false);
  record->SetSSLClientCert(T("cert"));
  EXPECT_EQ(Convert()->Attributes(), baseline);

  ShowFields({"ShowUncommittedDataCheckbox", "ShowEncryptionCheckbox", "ShowSSLCheckbox", "ShowClientSSLBox"});
  EXPECT_EQ(Convert()->Attributes(),
            With(baseline, {{"IsolationLevel", "ReadUncommitted"}, {"encryptionMode", "require"}, {"sslmode", ""}}));

  rel->rel.flags = {T("ShowImportSSLCertLabel"), T("ShowClientSSLBox")};
  EXPECT_EQ(Convert()->Attributes(), With(baseline, {{"sslcert", ""},
                                                     {"ssl-client-cert", "cert"},
                                                     {"ssl-client-key", ""},
                                                     {"ssl-client-cert-file", ""},
                                                     {"ssl-client-key-file", ""}}));
}

TEST_F(ConnectDataUtilsTest, FieldsWithoutWidgetsAreWrittenOnlyWithAValue) {
  record->SetMDWPath(T("mdw path"));
  record->SetMDWUsername(T("mdw user"));
  record->SetMDWPassword(PasswordString(T("mdw password")));
  record->SetSAPClient(T("sap client"));
  record->SetSAPLanguage(T("sap language"));
  record->SetEdition(T("edition"));
  record->SetSSODomain(T("sso"));
  record->SetJDBCUrl(T("jdbc:x"));
  record->SetDialect(T("dialect"));
  record->SetJDBCProperties(T("a=b"));
  record->SetFilename(T("/data/file.db"));
  record->SetCubeSpecificationId(T("catalog"));
  record->SetCubeSpecificationValue(T("Sales"));
  const std::unique_ptr<DSConnectorParams> params = Convert();
  EXPECT_EQ(params->Attributes(), With(baseline, {{"mdwpath", "mdw path"},
                                                  {"mdwusername", "mdw user"},
                                                  {"mdwpassword", "mdw password"},
                                                  {"sfc-client", "sap client"},
                                                  {"sfc-language", "sap language"},
                                                  {"edition", "edition"},
                                                  {"sso-domain", "sso"},
                                                  {"jdbcurl", "jdbc:x"},
                                                  {"dialect", "dialect"},
                                                  {"jdbcproperties", "a=b"}}));
  EXPECT_EQ(params->SecureNames(), std::set<TString>{T("password")});
  EXPECT_EQ(params->Filename(), T("/data/file.db"));
  EXPECT_EQ(params->CubeConnectionSpecificationId(), T("catalog"));
  EXPECT_EQ(params->CubeConnectionSpecificationValue(), T("Sales"));
}

TEST_F(ConnectDataUtilsTest, AuthenticationUserNameAndHiveFields) {
  services.registry->authValues[T("postgres")] = {{AuthOption::AuthOptionKerberos, T("auth-kerberos")},
                                                  {AuthOption::AuthHdiService, T("auth-hdi")}};
  record->SetUsername(T("ann"));
  record->SetCurrentAuthOption(AuthOption::AuthOptionKerberos);
  record->SetConnectionType(T("hiveserver2"));
  record->SetKerberosRealm(T("REALM"));
  record->SetKerberosHost(T("kdc"));
  record->SetKerberosService(T("hive"));
  record->SetTransportType(T("2"));
  record->SetHTTPPath(T("cliservice"));
  EXPECT_EQ(Convert()->Attributes(),
            With(baseline, {{"authentication", "auth-kerberos"}, {"connection-type", "hiveserver2"}}));

  services.registry->mayNeedAuth = {T("postgres")};
  rel->state.authMode = AuthenticationEnums::Mode::AuthModeHive;
  const Attrs hive = With(baseline, {{"authentication", "auth-kerberos"},
                                     {"username", "ann"},
                                     {"connection-type", "hiveserver2"},
                                     {"authentication-type", "auth-kerberos"},
                                     {"kerberos-realm", "REALM"},
                                     {"kerberos-host", "kdc"},
                                     {"kerberos-service", "hive"},
                                     {"transport-type", "2"},
                                     {"http-path", "cliservice"}});
  EXPECT_EQ(Convert()->Attributes(), hive);

  // The HTTP path goes with transport "2" or the HDInsight service; Kerberos with its option.
  record->SetTransportType(T("1"));
  record->SetCurrentAuthOption(AuthOption::AuthHdiService);
  Attrs hdi = With(hive, {{"authentication", "auth-hdi"}, {"authentication-type", "auth-hdi"}, {"transport-type", "1"}});
  for (const char* kerberos : {"kerberos-realm", "kerberos-host", "kerberos-service"}) hdi.erase(T(kerberos));
  EXPECT_EQ(Convert()->Attributes(), hdi);

  record->SetCurrentAuthOption(AuthOption::AuthOptionUsername);  // no authentication value
  hdi.erase(T("authentication"));
  hdi.erase(T("http-path"));
  hdi[T("authentication-type")] = TString();
  EXPECT_EQ(Convert()->Attributes(), hdi);
}

TEST_F(ConnectDataUtilsTest, GenericODBCAlwaysWritesItsSevenFields) {
  rel->state.className = T("genericodbc");
  record->SetDSN(T("dsn"));
  EXPECT_EQ(Convert()->Attributes(), (Attrs{{T("class"), T("genericodbc")},
                                            {T("password"), TString()},
                                            {T("odbc-dsn"), T("dsn")},
                                            {T("odbc-driver"), TString()},
                                            {T("server"), TString()},
                                            {T("port"), TString()},
                                            {T("dbname"), TString()},
                                            {T("odbc-connect-string-extras"), TString()},
                                            {T(":odbc-prompt"), TString()}}));
}

TEST_F(ConnectDataUtilsTest, CredentialsTakeTheFirstCaseThatApplies) {
  record->SetPassword(PasswordString(T("pw")));
  record->SetOAuthAttributes({{T("access-token"), T("t")}});
  record->SetConnectorAttributes({{T("cloud-file-id"), T("f1")}});
  record->SetCurrentAuthOption(AuthOption::AuthOauth);
  const std::map<TString, TString> oauth = record->GetOAuthAttributes();
  fake::Registry& registry = *services.registry;
  for (const char* connectionClass : {"nimbara", "gsheets", "dropbox", "postgres"}) {
    registry.Add(T(connectionClass)).supportsOAuth = true;
    services.cloudFiles->classes.insert(T(connectionClass));
  }
  registry.legacyOAuth = {T("nimbara"), T("gsheets")};
  services.cloudFiles->classes.erase(T("postgres"));
  // Every class below is an OAuth connector; all but "postgres" read cloud files; the first two
  // also have their own OAuth flow. The OAuth sign-in brings the OAuth attributes in every case.
  struct Case {
    const char* connectionClass;
    Attrs attributes;
  };
  for (const Case& expected : {Case{"nimbara", {{T("password"), T("pw")}}}, Case{"gsheets", {}},
                               Case{"dropbox", {{T("cloud-file-id"), T("f1")}}}, Case{"postgres", {}}}) {
    rel->state.className = T(expected.connectionClass);
    const std::unique_ptr<DSConnectorParams> params = Convert();
    Attrs attributes = expected.attributes;
    attributes[T("class")] = T(expected.connectionClass);
    EXPECT_EQ(params->Attributes(), With(attributes, {{"access-token", "t"}})) << expected.connectionClass;
    EXPECT_EQ(params->OAuthAttributes(), oauth) << expected.connectionClass;
  }

  // A connector without OAuth falls through to the password; the OAuth sign-in still brings
  // its attributes.
  registry.connectors[T("postgres")]->supportsOAuth = false;
  std::unique_ptr<DSConnectorParams> params = Convert();
  EXPECT_EQ(params->Password(), T("pw"));
  EXPECT_EQ(params->OAuthAttributes(), oauth);
  record->SetCurrentAuthOption(AuthOption::AuthOptionUsernameAndPassword);
  params = Convert();
  EXPECT_EQ(params->Attributes(), With(baseline, {{"password", "pw"}}));
  EXPECT_EQ(params->SecureNames(), std::set<TString>{T("password")});
}

TEST_F(ConnectDataUtilsTest, AnOAuthCubeConnectionKeepsItsInstanceUrl) {
  auto cube = MakeRefCnt<fake::HierarchicalConfig>();
  cube->state.className = T("sapbw");
  services.registry->Add(T("sapbw")).supportsOAuth = true;
  record->SetCurrentAuthOption(AuthOption::AuthOauth);
  record->SetInstanceUrl(T("https://bw.example.com"));
  EXPECT_EQ(Convert(cube)->InstanceUrl(), T("https://bw.example.com"));
  record->SetInstanceUrl(TString());
  EXPECT_FALSE(Convert(cube)->Attributes().count(T("instanceurl")));
}

TEST_F(ConnectDataUtilsTest, PdfWebDataConnectorSAMLAndExtractFiles) {
  record->SetFilename(T("/docs/report.pdf"));
  record->SetConnectorAttributes({{T("pages"), T("1-3")}});
  record->SetWDCAttributes({{T("wdc-url"), T("https://wdc.example.com")}});
  rel->state.className = T("pdf");
  EXPECT_EQ(Convert()->Attributes(),
            (Attrs{{T("class"), T("pdf")}, {T("password"), TString()}, {T("origfilename"), T("/docs/report.pdf")},
                   {T("pages"), T("1-3")}}));

  rel->state.className = T("webdata");
  services.registry->webDataConnector = {T("webdata")};
  EXPECT_EQ(Convert()->Attributes(), (Attrs{{T("class"), T("webdata")},
                                            {T("password"), TString()},
                                            {T("wdc-url"), T("https://wdc.example.com")}}));

  rel->state.className = T("postgres");
  record->SetSAMLIdP(T("https://idp.example.com"));
  EXPECT_EQ(Convert()->Attributes(), baseline);
  record->SetCurrentAuthOption(AuthOption::AuthOptionSamlIdp);
  EXPECT_EQ(Convert()->Attributes(), With(baseline, {{"saml-idp", "https://idp.example.com"}}));
}

TEST_F(ConnectDataUtilsTest, AnExtractFileConnectsAsTheEngineUser) {
  services.appConfig->SetQuendlConnectionUsername(T("engine-user"));
  rel->state.className = T("quendl");
  record->SetPassword(PasswordString(T("typed")));
  EXPECT_EQ(Convert()->Attributes(), (Attrs{{T("class"), T("quendl")}, {T("password"), T("typed")}}));

  const Attrs extract = {{T("class"), T("quendl")},      {T("password"), TString()},
                         {T("dbname"), T("/x/a.hyper")}, {T("username"), T("engine-user")},
                         {T("authentication"), T("auth-none")}, {T("default-settings"), T("yes")}};
  record->SetFilename(T("/x/a.hyper"));
  std::unique_ptr<DSConnectorParams> params = Convert();
  EXPECT_EQ(params->Attributes(), extract);
  EXPECT_EQ(params->SecureNames(), std::set<TString>{T("password")});

  record->SetFilename(T("/x/Old.QXF"));
  Attrs legacy = extract;
  legacy[T("dbname")] = T("/x/Old.QXF");
  legacy[T("db-format")] = T("dataengine");
  EXPECT_EQ(Convert()->Attributes(), legacy);
}

// --- Certificates ----------------------------------------------------------------------------

class LoadSSLCertTest : public ConnectDataUtilsTest {
 protected:
  LoadSSLCertTest() {
    services.SetFlags(true, true);
    rel->rel.modularDialogJson = T(R"({"fields":[]})");
    params.SetSSLCert(T("held certificate"));
    params.SetValue(T("sslfile"), T("placeholder"));
  }
  void Load(const TString& sslFile) {
    record->AddConnectorAttribute(T("sslfile"), sslFile);
    ConnectDataUtils::LoadSSLCert(rel, params, record);
  }

  DSConnectorParams params;
  QTemporaryDir dir;
};

// A certificate file replaced by its text is walked with a real PEM file by TypicalRoadTest.
TEST_F(LoadSSLCertTest, AnEmptyFileNameClearsTheCertificate) {
  Load(TString());
  EXPECT_EQ(params.Attributes(), (Attrs{{T("sslcert"), TString()}}));
  EXPECT_TRUE(services.log->messages.empty());
}

TEST_F(LoadSSLCertTest, DoesNothingWithoutFlagModularDialogOrFileAttribute) {
  const Attrs before = params.Attributes();
  ConnectDataUtils::LoadSSLCert(rel, params, record);  // no "sslfile" in the record
  EXPECT_EQ(params.Attributes(), before);
  record->AddConnectorAttribute(T("sslfile"), TString());
  services.SetFlags(false, true);
  ConnectDataUtils::LoadSSLCert(rel, params, record);
  services.SetFlags(true, true);
  ConnectDataUtils::LoadSSLCert(MakeRefCnt<fake::HierarchicalConfig>(), params, record);
  rel->rel.modularDialogJson.clear();
  ConnectDataUtils::LoadSSLCert(rel, params, record);
  EXPECT_EQ(params.Attributes(), before);
}

TEST_F(LoadSSLCertTest, TheAlreadyLoadedLabelKeepsTheCertificateBothHave) {
  const TString label = LookupTStr(StringIds::kSSLCertificateAlreadyLoaded);
  record->AddConnectorAttribute(T("sslcert"), T("record certificate"));
  Load(label);
  EXPECT_EQ(params.Attributes(), (Attrs{{T("sslcert"), T("held certificate")}}));

  for (const auto& [recordCert, setCert, expression] :
       {std::tuple{"", "held", "!attrModel->GetConnectorAttribute(DataConnectionAttrs::attrSSLCert).IsEmpty()"},
        std::tuple{"record certificate", "", "!dsParams.SSLCert().IsEmpty()"}}) {
    record->AddConnectorAttribute(T("sslcert"), T(recordCert));
    params.SetSSLCert(T(setCert));
    try {
      Load(label);
      ADD_FAILURE() << expression;
    } catch (const LogicException& e) {
      EXPECT_EQ(e.GetExpression(), T(expression));
    }
  }
}

TEST_F(LoadSSLCertTest, AnUnreadableFileIsLoggedAndReportedInTheUsersLanguage) {
  const TString missing = QDir(dir.path()).filePath(T("missing.pem"));
  // It exists, yet it cannot be read as text, even by root.
  const TString notText = testfiles::WriteFile(dir, T("latin1.pem"), "caf\xe9");
  const std::pair<TString, TString> cases[] = {
      {missing, T("File name is empty or file does not exist")},
      {dir.path(), T("File name is empty or file does not exist")},  // a folder
      {notText, T("Cannot read the file \"") + notText + T("\": it is not valid UTF-8 text")}};
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file.toStdString());
    services.log->messages.clear();
    try {
      Load(file);
      ADD_FAILURE() << "no exception";
    } catch (const LogicException&) {
      ADD_FAILURE() << "a logic error";
    } catch (const HalvaneException& e) {
      EXPECT_EQ(e.GetMessage(), LookupTStr(StringIds::kUnableToReadCertificateFile));
    }
    ASSERT_EQ(services.log->messages.size(), 1u);
    EXPECT_EQ(services.log->messages[0].first, TLog::Warn);
    EXPECT_EQ(services.log->messages[0].second,
              T("ConnectDataUtils::ImportCert: Unable to read file - \"") + file + T("\". Error: ") + reason);
    EXPECT_EQ(params.SSLCertFile(), T("placeholder"));
    EXPECT_EQ(params.SSLCert(), T("held certificate"));
  }
}

// --- Secrets ---------------------------------------------------------------------------------

// Each failure reaches the caller as the host's own error, and none quotes a secret.
TEST_F(KeyPairTest, NoPasswordOrPassPhraseInAnyMessage) {
  std::vector<std::string> messages;
  const auto run = [&messages](const std::function<void()>& action) {
    try {
      action();
      messages.push_back("no exception");
    } catch (const HalvaneException& e) {
      messages.push_back(e.what());
    }
  };
  record->SetPassword(PasswordString(T(kSentinelPassword)));
  fields->Add(T("password"), true);

  UseKeyFile(key.Pkcs8("right phrase"), T(kSentinelPassPhrase));
  record->AddConnectorAttribute(T("password"), T(kSentinelPassword));
  run([this] { Convert(); });  // wrong pass phrase
  record->AddConnectorAttribute(T("priv-key-file"), QDir(dir.path()).filePath(T("missing.p8")));
  run([this] { Convert(); });  // missing key file
  record->AddConnectorAttribute(T("priv-key-file"), testfiles::WriteFile(dir, T("bad.p8"), "not a key"));
  run([this] { Convert(); });  // damaged key

  fields->Add(T("credential-id"));
  run([this] { Convert(); });

  rel->rel.modularDialogJson = T("{}");
  DSConnectorParams params;
  params.SetPassword(T(kSentinelPassword));
  record->AddConnectorAttribute(T("sslfile"), QDir(dir.path()).filePath(T("missing.pem")));
  run([&] { ConnectDataUtils::LoadSSLCert(rel, params, record); });

  ASSERT_EQ(messages.size(), 5u);
  for (const std::string& message : messages) EXPECT_NE(message, "no exception");
  for (const auto& logged : services.log->messages) messages.push_back(logged.second.toStdString());
  EXPECT_EQ(messages.size(), 6u);
  for (const std::string& message : messages) {
    EXPECT_EQ(message.find(kSentinelPassword), std::string::npos) << message;
    EXPECT_EQ(message.find(kSentinelPassPhrase), std::string::npos) << message;
  }
}

}  // namespace
