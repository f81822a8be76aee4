// All building blocks of the settings window together, laid out as the window places them: the
// accessibility walk runs over it, and its screenshots (English and Japanese, light and dark) go
// to the artifacts folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "app/settings/InsetReadingView.h"
#include "app/settings/SettingsHistoryButtons.h"
#include "app/settings/SettingsMaterials.h"
#include "app/settings/SettingsMenuPicker.h"
#include "app/settings/SettingsSegmentedControl.h"
#include "app/settings/SidebarResizeHandleView.h"
#include "app/settings/logic/SettingsIconChip.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/settings/tests/widgets/WidgetTestSupport.h"
#include "app/shell/managers/AppearancePalettes.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/SettingsStrings.h"
#include "app/shell/text/TextStyles.h"
#include "contracts/AppearanceMode.h"
#include "contracts/AuditStrings.h"

namespace zorvan::settings {
namespace {

using contracts::AppearanceMode;
using contracts::AppLanguage;

// A sidebar row as the sidebar will draw it: the chip, then the title.
class PaneRow final : public QWidget {
 public:
  PaneRow(QString symbol, QColor color, QString title, QWidget* parent)
      : QWidget(parent),
        m_symbol(std::move(symbol)),
        m_color(std::move(color)),
        m_title(std::move(title)) {
    setFixedHeight(28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintSettingsIconChip(painter, QPointF(8, 4), m_symbol, m_color);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(36, 0, width() - 36, height()), Qt::AlignVCenter, m_title);
  }

 private:
  QString m_symbol;
  QColor m_color;
  QString m_title;
};

struct Gallery {
  explicit Gallery(AppLanguage language)
      : l10n(preferences, {std::string(language.rawValue())}),
        selection(preferences, {}),
        width(preferences) {
    selection.select(SettingsPane::appearance());
    window.resize(640, 300);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    VisualEffectView* sidebar = makeSettingsSidebarMaterial();
    sidebar->setFixedWidth(static_cast<int>(width.layoutWidth()));
    auto* rows = new QVBoxLayout(sidebar);
    rows->setContentsMargins(8, 16, 8, 8);
    rows->setSpacing(2);
    const struct {
      SettingsPane pane;
      const char* symbol;
      QColor color;
    } panes[] = {
        {SettingsPane::general(), "gearshape.fill", QColor(142, 142, 147)},
        {SettingsPane::appearance(), "circle.righthalf.filled", QColor(88, 86, 214)},
        {SettingsPane::privacy(), "hand.raised.fill", QColor(0, 122, 255)},
        {SettingsPane::updates(), "arrow.triangle.2.circlepath", QColor(48, 176, 199)},
        {SettingsPane::about(), "info.circle.fill", QColor(52, 199, 89)},
    };
    for (const auto& pane : panes) {
      rows->addWidget(new PaneRow(QString::fromLatin1(pane.symbol), pane.color,
                                  pane.pane.title({}, language), sidebar));
    }
    rows->addStretch(1);
    row->addWidget(sidebar);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    row->addWidget(divider);

    VisualEffectView* detail = makeSettingsDetailMaterial();
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* history = new SettingsHistoryButtons(selection, l10n);
    auto* historyRow = new QHBoxLayout;
    historyRow->setContentsMargins(8, 8, 8, 8);
    historyRow->addWidget(history);
    historyRow->addStretch(1);
    column->addLayout(historyRow);
    auto* title = new QLabel(selection.pane().title({}, language));
    title->setTextFormat(Qt::PlainText);
    title->setFont(shell::textStyleFont(shell::TextStyle::title2, QApplication::font()));
    QFont semibold = title->font();
    semibold.setWeight(QFont::DemiBold);
    title->setFont(semibold);
    title->setContentsMargins(24, 8, 24, 8);
    column->addWidget(title);

    auto* form = new QVBoxLayout;
    form->setContentsMargins(24, 8, 24, 8);
    form->setSpacing(12);
    const auto& languages = AppLanguage::allCases();
    AppLanguage chosen = language;
    form->addWidget(makeSettingsMenuPicker(
        Binding<AppLanguage>{[chosen] { return chosen; }, [](const AppLanguage&) {}},
        std::vector<AppLanguage>(languages.begin(), languages.end()),
        shell::SettingsStrings::text("language", language),
        [](AppLanguage option) { return shell::toQString(option.endonym()); }));
    const auto& modes = AppearanceMode::allCases();
    SettingsSegmentedControl* segmented = makeSettingsSegmentedControl(
        Binding<AppearanceMode>{[] { return AppearanceMode(AppearanceMode::system); },
                                [](const AppearanceMode&) {}},
        std::vector<AppearanceMode>(modes.begin(), modes.end()), [language](AppearanceMode mode) {
          return shell::toQString(contracts::AuditStrings::text(contracts::AuditStrings::values(),
                                                                mode.rawValue(), language));
        });
    segmented->setObjectName("settings-appearance-picker");
    segmented->setAccessibleName(shell::SettingsStrings::text("appearance", language));
    form->addWidget(segmented);
    form->addStretch(1);
    column->addLayout(form);
    row->addWidget(detail, 1);

    VisualEffectView* cover = makeSettingsDetailTitlebarCoverMaterial(detail);
    cover->setGeometry(0, 0, 0, 0);
    auto* reader = new InsetReadingView(detail);
    reader->setInsetBinding({[this] { return inset; }, [this](const double& v) { inset = v; }});
    handle = new SidebarResizeHandleView(detail);
    handle->configure({Qt::LeftToRight, width.binding(), kSidebarMinWidth, kSidebarMaxWidth});
    handle->setGeometry(0, 0, kSidebarResizeHandleWidth, 300);
  }

  shell::MemoryPreferences preferences;
  shell::LocalizationManager l10n;
  SettingsSelection selection;
  SidebarWidthSetting width;
  double inset = 0;
  QWidget window;
  SidebarResizeHandleView* handle = nullptr;
};

TEST(SettingsControlsGallery, EveryVisibleControlHasAnAccessibleName) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
    Gallery gallery(language);
    gallery.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.window));
    EXPECT_EQ(testing::unnamedControls(gallery.window), QStringList()) << language.rawValue();
  }
}

TEST(SettingsControlsGallery, SavesScreenshotsInBothLanguagesAndSchemes) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
    for (const shell::ColorScheme scheme : {shell::ColorScheme::light, shell::ColorScheme::dark}) {
      Gallery gallery(language);
      gallery.window.setPalette(shell::paletteFor(scheme));
      gallery.window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.window));
      const QString name = QStringLiteral("settings-controls-%1-%2.png")
                               .arg(shell::toQString(language.rawValue()),
                                    scheme == shell::ColorScheme::dark ? QStringLiteral("dark")
                                                                       : QStringLiteral("light"));
      EXPECT_TRUE(testing::saveScreenshot(gallery.window, name)) << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace zorvan::settings
