#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "app/shell/preferences/SettingsPreferences.h"
#include "app/shell/tests/TestMain.h"

namespace zorvan::shell {
namespace {

class SettingsPreferencesTest : public ::testing::Test {
 protected:
  // Every test gets its own file: QSettings shares one in-memory copy per file in a process.
  std::filesystem::path file() const {
    return std::filesystem::path(m_folder.path().toStdString()) / "config" / "zorvan" /
           "Zorvan.json";
  }

  void writeFile(const QByteArray& bytes) const {
    std::filesystem::create_directories(file().parent_path());
    QFile out(QString::fromStdString(file().string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
  }

  QJsonObject fileObject() const {
    QFile in(QString::fromStdString(file().string()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(in.readAll()).object();
  }

  QTemporaryDir m_folder;
};

TEST_F(SettingsPreferencesTest, WritesEachValueAtOnceWithItsJsonTypeAndReadsItBack) {
  struct Case {
    const char* key;
    std::function<void(Preferences&)> write;
    QJsonValue inFile;
    std::function<bool(const Preferences&)> readsBack;
  };
  const std::vector<Case> cases{
      {"hidden", [](Preferences& p) { p.setTextList("hidden", {"disk"}); }, QJsonArray{"disk"},
       [](const Preferences& p) { return p.textList("hidden") == QStringList{"disk"}; }},
      {"order", [](Preferences& p) { p.setTextList("order", {}); }, QJsonArray{},
       [](const Preferences& p) { return p.textList("order") == QStringList{}; }},
      {"two",
       [](Preferences& p) {
         p.setTextList("two", {"a", "ä"});
       },
       QJsonArray{"a", "ä"},
       [](const Preferences& p) {
         return p.textList("two") == QStringList{"a", "ä"};
       }},
      {"notify", [](Preferences& p) { p.setBoolean("notify", true); }, QJsonValue(true),
       [](const Preferences& p) { return p.boolean("notify") && p.contains("notify"); }},
      {"detailed", [](Preferences& p) { p.setBoolean("detailed", false); }, QJsonValue(false),
       [](const Preferences& p) { return !p.boolean("detailed", true); }},
      {"com.zorvan.appLanguage", [](Preferences& p) { p.setText("com.zorvan.appLanguage", "ja"); },
       QJsonValue("ja"),
       [](const Preferences& p) { return p.text("com.zorvan.appLanguage") == QString("ja"); }},
      {"empty", [](Preferences& p) { p.setText("empty", ""); }, QJsonValue(""),
       [](const Preferences& p) { return p.text("empty") == QString(""); }},
      {"width", [](Preferences& p) { p.setNumber("width", 260.5); }, QJsonValue(260.5),
       [](const Preferences& p) { return p.number("width") == 260.5; }},
  };
  {
    auto writer = SettingsPreferences::openJsonFile(file());
    for (const Case& c : cases) {
      c.write(*writer);
      // Synced at once: the file already holds the value, with its JSON type.
      EXPECT_EQ(fileObject().value(c.key), c.inFile) << c.key;
    }
  }
  auto reader = SettingsPreferences::openJsonFile(file());
  for (const Case& c : cases) EXPECT_TRUE(c.readsBack(*reader)) << c.key;

  reader->remove("empty");
  EXPECT_FALSE(fileObject().contains("empty"));
  EXPECT_FALSE(reader->contains("empty"));
}

TEST_F(SettingsPreferencesTest, CreatesAPrivateFolderAndFile) {
  auto preferences = SettingsPreferences::openJsonFile(file());
  preferences->setBoolean("sort", true);
  struct stat info {};
  ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsPreferencesTest, ReadsStoredValuesStrictly) {
  writeFile(R"({"t": true, "f": false, "one": 1, "zero": 0, "half": 0.5, "True": "TRUE",
    "Yes": "Yes", "digit": "1", "no": "no", "on": "on", "spaced": " true", "zeroText": "0",
    "list": ["true"], "object": {"a": true}, "null": null,
    "mixed": ["a", 1], "numberText": "260", "number": 5})");
  const auto preferences = SettingsPreferences::openJsonFile(file());
  struct Case {
    const char* key;
    bool boolean;
  };
  // The fallback (true) shows only for the absent key.
  for (const Case& c : std::vector<Case>{{"t", true},
                                         {"f", false},
                                         {"one", true},
                                         {"zero", false},
                                         {"half", true},
                                         {"True", true},
                                         {"Yes", true},
                                         {"digit", true},
                                         {"no", false},
                                         {"on", false},
                                         {"spaced", false},
                                         {"zeroText", false},
                                         {"list", false},
                                         {"object", false},
                                         {"null", false},
                                         {"absent", true}}) {
    EXPECT_EQ(preferences->boolean(c.key, true), c.boolean) << c.key;
  }
  EXPECT_EQ(preferences->textList("mixed"), std::nullopt);
  EXPECT_EQ(preferences->textList("numberText"), std::nullopt);
  EXPECT_EQ(preferences->number("numberText"), std::nullopt);
  EXPECT_EQ(preferences->number("number"), 5.0);
  EXPECT_EQ(preferences->text("number"), std::nullopt);
}

TEST_F(SettingsPreferencesTest, CorruptFileReadsAsEmptyAndTheNextWriteReplacesIt) {
  for (const QByteArray& corrupt : {QByteArray("{\"sort\": true"), QByteArray("[true]"),
                                    QByteArray("\xff\xfe{}"), QByteArray("\"sort\"")}) {
    QTemporaryDir folder;
    const auto path = std::filesystem::path(folder.path().toStdString()) / "Zorvan.json";
    {
      QFile out(QString::fromStdString(path.string()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(corrupt);
    }
    auto preferences = SettingsPreferences::openJsonFile(path);
    EXPECT_FALSE(preferences->contains("sort")) << corrupt.toStdString();
    EXPECT_FALSE(preferences->boolean("sort"));
    EXPECT_TRUE(preferences->boolean("autoUpdateEnabled", true));

    preferences->setBoolean("notify", true);
    QFile in(QString::fromStdString(path.string()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(in.readAll()).object(), (QJsonObject{{"notify", true}}));
  }
}

TEST(PreferencesFilePath, FollowsAnAbsoluteXdgConfigHomeElseHome) {
  struct Case {
    std::optional<std::string> xdgConfigHome;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {std::nullopt, "/home/u/.config/zorvan/Zorvan.json"},
           {"", "/home/u/.config/zorvan/Zorvan.json"},
           {"relative/config", "/home/u/.config/zorvan/Zorvan.json"},
           {"/xdg", "/xdg/zorvan/Zorvan.json"},
       }) {
    EXPECT_EQ(preferencesFilePath(c.xdgConfigHome, "/home/u").string(), c.expected);
  }
}

}  // namespace
}  // namespace zorvan::shell
