#include "app/settings/panes/AboutPane.h"

#include <QVBoxLayout>

#include "app/settings/logic/PaneLinks.h"
#include "app/settings/panes/PaneText.h"
#include "app/shell/icons/AppIcon.h"
#include "app/shell/managers/LocalizationManager.h"
#include "contracts/Product.h"

namespace zorvan::settings {

using contracts::Product;

AboutPane::AboutPane(const SettingsPaneContext& context, QWidget* parent) : QWidget(parent) {
  SettingsForm* form = addSettingsForm(*this, "settings-about");
  const PaneText text(context.l10n.language());

  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 12, 0, 12);
  layout->setSpacing(10);
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("settings-about-icon"));
  icon->setFixedSize(kIconSize, kIconSize);
  icon->setAlignment(Qt::AlignCenter);
  const QImage image =
      context.appIcon ? context.appIcon() : shell::AppIcon::shared().settingsAppIcon();
  if (!image.isNull()) {
    const qreal ratio = devicePixelRatioF();
    QImage scaled = image.scaled(QSize(kIconSize, kIconSize) * ratio, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    icon->setPixmap(QPixmap::fromImage(scaled));
  }
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  QFont nameFont = shell::textStyleFont(shell::TextStyle::title);
  nameFont.setWeight(QFont::DemiBold);
  auto* name = formText(QStringLiteral("Zorvan"), shell::TextStyle::title, PaneTone::plain);
  name->setFont(nameFont);
  name->setAlignment(Qt::AlignHCenter);
  layout->addWidget(name);
  auto* summary = formText(text.audit("summary"), shell::TextStyle::body, PaneTone::secondary);
  summary->setAlignment(Qt::AlignHCenter);
  layout->addWidget(summary);
  auto* version = formText(versionAndBuild(Product::version(), Product::build()),
                           shell::TextStyle::caption, PaneTone::plain);
  version->setObjectName(QStringLiteral("settings-about-version"));
  version->setAlignment(Qt::AlignHCenter);
  layout->addWidget(version);
  form->addSection()->addRow(column);

  const QString address = shell::toQString(Product::supportEmail());
  form->addSection(text.settings("support"))
      ->addLine({linkOrText(address, supportMailUrl(Product::supportEmail()), context.opener,
                            "settings-support")});
}

}  // namespace zorvan::settings
