/*
 * Table-driven checks of the pure functions that turn an audit finding into card content: the
 * symbol name, the status tone, and the German kind, title, subtitle and state texts. Each table
 * row is one finding built by the list fixtures and its expected output. A failing row is labelled
 * through SCOPED_TRACE. The Texts test also requires InspectionCardContent::of to give the same
 * values as the separate functions, so the card and the functions cannot drift apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel/logic/InspectionCardModel.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;
using testing::finding;
using testing::withInfo;
using testing::withRisk;
using testing::withVendor;

// One expected symbol per finding. The symbol is kept as a C string and compared after UTF-8
// conversion.
struct SymbolCase {
  Finding row;
  const char* symbol;
};

// For privacy rows the info field picks the symbol, and the match is case-sensitive. "camera"
// falls back to hand.raised, like the unlisted service "Calendar". A profiles payload with info
// "Camera" stays doc.text, so info only matters in the privacy category.
TEST(InspectionCardModel, SymbolTable) {
  const std::vector<SymbolCase> cases = {
      {withInfo(finding("1", "privacy", "user"), "ScreenCapture"), "rectangle.on.rectangle"},
      {withInfo(finding("1", "privacy", "user"), "SystemPolicyAllFiles"), "internaldrive"},
      {withInfo(finding("1", "privacy", "user"), "Accessibility"), "accessibility"},
      {withInfo(finding("1", "privacy", "user"), "ListenEvent"), "keyboard"},
      {withInfo(finding("1", "privacy", "user"), "Camera"), "camera"},
      {withInfo(finding("1", "privacy", "user"), "Microphone"), "mic"},
      {withInfo(finding("1", "privacy", "permission"), "AppleEvents"), "gearshape.2"},
      {withInfo(finding("1", "privacy", "user"), "Calendar"), "hand.raised"},
      {withInfo(finding("1", "privacy", "user"), "camera"), "hand.raised"},
      {finding("1", "certificates", "gatewayCA"), "checkmark.seal"},
      {finding("1", "agents", "checkin"), "terminal"},
      {finding("1", "disk", "status"), "internaldrive"},
      {finding("1", "disk", "escrow"), "lock.shield"},
      {finding("1", "preferences", "ai"), "slider.horizontal.3"},
      {finding("1", "extensions", "network"), "network"},
      {finding("1", "extensions", "launchDaemon"), "puzzlepiece.extension"},
      {finding("1", "profiles", "mdm"), "building.2"},
      {finding("1", "profiles", "network"), "doc.text"},
      {withInfo(finding("1", "profiles", "payload"), "Camera"), "doc.text"},
  };
  for (const SymbolCase& c : cases) {
    SCOPED_TRACE(c.row.category + " " + c.row.kind + " " + c.row.info);
    EXPECT_EQ(card::symbolName(c.row), QString::fromUtf8(c.symbol));
    // Every name the mapping returns must also be known to the shell's symbol set, so a table
    // entry cannot pass with a symbol that would draw nothing.
    EXPECT_TRUE(shell::hasSymbol(card::symbolName(c.row)));
  }
}

// One kind, state and risk combination with the tone it must give. Each case is wrapped into a
// disk finding.
struct ToneCase {
  const char* kind;
  const char* state;
  std::int64_t risk;
  StatusTone tone;
};

// The table shows these rules. A state of "unknown" is secondary whatever the risk. A status of
// "yes" stays green even at risk 3. An agent "active" or profile "configured" turns orange at risk
// 2 or 3 but not at risk 1. States are compared exactly, so "Allow" is secondary while "allow" is
// green.
TEST(InspectionCardModel, ColourTable) {
  const std::vector<ToneCase> cases = {
      {"status", "unknown", 3, StatusTone::secondary},
      {"rootCA", "unknown", 0, StatusTone::secondary},
      {"status", "yes", 0, StatusTone::green},
      {"status", "yes", 3, StatusTone::green},
      {"status", "no", 0, StatusTone::orange},
      {"status", "active", 0, StatusTone::orange},
      {"agent", "active", 2, StatusTone::orange},
      {"profile", "configured", 3, StatusTone::orange},
      {"agent", "active", 1, StatusTone::green},
      {"user", "allow", 0, StatusTone::green},
      {"rootCA", "trusted", 1, StatusTone::green},
      {"launchDaemon", "signed", 0, StatusTone::green},
      {"profile", "configured", 1, StatusTone::accent},
      {"profile", "installed", 0, StatusTone::accent},
      {"escrow", "yes", 0, StatusTone::accent},
      {"profile", "locked", 1, StatusTone::accent},
      {"user", "deny", 0, StatusTone::secondary},
      {"user", "Allow", 0, StatusTone::secondary},
  };
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.state + " " + std::to_string(c.risk));
    // The category is always "disk" here, so only kind, state and risk vary between cases.
    EXPECT_EQ(card::statusColor(withRisk(finding("1", "disk", c.kind, "", c.state), c.risk)),
              c.tone);
  }
  // toneColor resolves a tone against a palette. Accent must equal the palette's Highlight, and
  // secondary must carry half alpha.
  const QPalette light = shell::lightPalette();
  EXPECT_EQ(toneColor(StatusTone::accent, light), light.color(QPalette::Highlight));
  EXPECT_NEAR(toneColor(StatusTone::secondary, light).alphaF(), 0.5, 0.001);
  EXPECT_NE(toneColor(StatusTone::green, light), toneColor(StatusTone::orange, light));
}

// Expected kind text, title, subtitle and state label for one finding, all in German.
struct TextCase {
  const char* name;
  Finding row;
  QString kindText;
  QString title;
  QString subtitle;
  QString state;
};

// Builds a profiles finding named "MDM" with state "yes". Host and organisation are optional so
// the subtitle fallback order can be walked case by case.
Finding enrollment(std::optional<std::string> host, std::optional<std::string> organization,
                   std::string vendor, std::string kind = "enrollment") {
  Finding row = finding("1", "profiles", std::move(kind), "MDM", "yes");
  row.serverHost = std::move(host);
  row.organization = std::move(organization);
  row.vendor = std::move(vendor);
  return row;
}

// Enrollment subtitles take the host first, skip an empty host, then use the organisation, then
// the vendor. Kind "mdm" prefers the organisation over the host. A vendor equal to the title is
// dropped from "kind · vendor". Markup stays literal text. State labels are translated only where
// the text has a label for them, such as Erlaubt and Verschlüsselt; others pass through raw. Rows
// built without a state show "active".
TEST(InspectionCardModel, Texts) {
  const std::vector<TextCase> cases = {
      {"privacy with a service",
       withInfo(finding("1", "privacy", "user", "us.zoom.xos", "allow"), "Camera"), "Kamera",
       "Kamera", "us.zoom.xos", "Erlaubt"},
      {"privacy with other info",
       withInfo(finding("1", "privacy", "user", "app", "deny"), "Custom"), "Custom", "Custom",
       "app", "Verweigert"},
      {"privacy without info", finding("1", "privacy", "user", "app", "deny"), "user", "user",
       "app", "Verweigert"},
      {"enrollment: host first", enrollment("mdm.example", "Acme", "Jamf"), "enrollment",
       "enrollment", "mdm.example", "yes"},
      {"enrollment: an empty host is skipped", enrollment("", "Acme", "Jamf"), "enrollment",
       "enrollment", "Acme", "yes"},
      {"enrollment: vendor last", enrollment({}, {}, "Jamf"), "enrollment", "enrollment", "Jamf",
       "yes"},
      {"mdm: organisation first", enrollment("mdm.example", "Acme", "Jamf", "mdm"), "MDM", "MDM",
       "Acme", "yes"},
      {"mdm: then the host", enrollment("mdm.example", {}, "Jamf", "mdm"), "MDM", "MDM",
       "mdm.example", "yes"},
      {"FileVault", finding("1", "disk", "status", "", "yes"), "FileVault", "FileVault", "disk",
       "Verschlüsselt"},
      {"network extension", withVendor(finding("1", "extensions", "network", "vpn"), "Zscaler"),
       "Netzwerkerweiterung", "vpn", "Netzwerkerweiterung · Zscaler", "active"},
      {"vendor equal to the title is dropped",
       withVendor(finding("1", "certificates", "rootCA", "Acme Root", "trusted"), "Acme Root"),
       "Stammzertifikat", "Acme Root", "Stammzertifikat", "trusted"},
      {"gateway root", finding("1", "certificates", "gatewayCA", "Zscaler Root CA", "unknown"),
       "SWG · Stammzertifikat", "Zscaler Root CA", "SWG · Stammzertifikat", "unknown"},
      {"no name, no vendor: no subtitle", finding("1", "disk", "eraseDevice", "", "configured"),
       "eraseDevice", "eraseDevice", "", "configured"},
      {"titled by kind: the name moves to the subtitle",
       withVendor(finding("1", "disk", "escrow", "com.jamf.escrow", "configured"), "Jamf"),
       "escrow", "escrow", "com.jamf.escrow · Jamf", "configured"},
      {"recovery key", finding("1", "disk", "haspersonalrecoverykey", "", "yes"),
       "haspersonalrecoverykey", "haspersonalrecoverykey", "", "yes"},
      {"markup stays text", withVendor(finding("1", "agents", "agent", "<b>x</b>"), "<img src=a>"),
       "agent", "<b>x</b>", "agent · <img src=a>", "active"},
  };
  // The German text set makes translated labels visibly differ from the raw keys they replace.
  const PanelText text = testing::germanText();
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(card::kindText(c.row, text), c.kindText);
    EXPECT_EQ(card::title(c.row, text), c.title);
    EXPECT_EQ(card::subtitle(c.row, text), c.subtitle);
    EXPECT_EQ(card::stateLabel(c.row, text), c.state);
    // The combined content must match each separate function field by field, including symbol and
    // tone.
    const InspectionCardContent content = InspectionCardContent::of(c.row, text);
    EXPECT_EQ(content.title, c.title);
    EXPECT_EQ(content.subtitle, c.subtitle);
    EXPECT_EQ(content.stateLabel, c.state);
    EXPECT_EQ(content.symbol, card::symbolName(c.row));
    EXPECT_EQ(content.tone, card::statusColor(c.row));
  }
}

}  // namespace
}  // namespace zorvan::panel
