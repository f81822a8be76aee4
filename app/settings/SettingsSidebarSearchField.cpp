#include "app/settings/SettingsSidebarSearchField.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/panel/PlainToolTipWidget.h"
#include "app/settings/logic/PainterScale.h"
#include "app/settings/logic/SidebarRowPainter.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/text/SettingsStrings.h"
#include "app/shell/text/TextStyles.h"

namespace zorvan::settings {
namespace {

constexpr int kSpacing = 5;
constexpr int kHorizontalInset = 7;
constexpr int kVerticalInset = 4;
constexpr qreal kCornerRadius = 6;
constexpr qreal kBackgroundOpacity = 0.6;
// The separator colour is the text colour faded this far; the outline fades it once more.
constexpr qreal kSeparatorOpacity = 0.15;
// Symbols beside callout text.
constexpr int kSymbolSize = 14;

}  // namespace

SettingsSidebarSearchField::SettingsSidebarSearchField(contracts::AppLanguage language,
                                                       QWidget* parent)
    : QWidget(parent),
      m_edit(new QLineEdit(this)),
      m_clear(new SidebarSymbolButton(QStringLiteral("xmark.circle.fill"),
                                      QSize(kSymbolSize + 2, kSymbolSize + 2), kSymbolSize,
                                      sidebarSecondaryColor, this)) {
  setFont(shell::textStyleFont(shell::TextStyle::callout, font()));
  m_edit->setFrame(false);
  m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette editPalette = m_edit->palette();
  editPalette.setColor(QPalette::Base, Qt::transparent);
  m_edit->setPalette(editPalette);
  m_clear->hide();

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kHorizontalInset, kVerticalInset, kHorizontalInset, kVerticalInset);
  layout->setSpacing(kSpacing);
  layout->addSpacing(kSymbolSize);
  layout->addWidget(m_edit, 1);
  layout->addWidget(m_clear);

  connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_clear->setVisible(!text.isEmpty());
    emit textChanged(text);
  });
  connect(m_clear, &QAbstractButton::clicked, m_edit, &QLineEdit::clear);
  retranslate(language);
}

void SettingsSidebarSearchField::setText(const QString& text) {
  if (text != m_edit->text()) m_edit->setText(text);
}

void SettingsSidebarSearchField::retranslate(contracts::AppLanguage language) {
  const QString prompt = shell::SettingsStrings::text("searchSettings", language);
  m_edit->setPlaceholderText(prompt);
  m_edit->setAccessibleName(prompt);
  const QString clear = shell::SettingsStrings::text("clearSearch", language);
  m_clear->setAccessibleName(clear);
  panel::setPlainToolTip(*m_clear, clear);
}

void SettingsSidebarSearchField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(area, kCornerRadius, kCornerRadius);
  painter.fillPath(shape, withOpacity(palette().color(QPalette::Base), kBackgroundOpacity));
  const QColor separator = withOpacity(palette().color(QPalette::WindowText), kSeparatorOpacity);
  painter.strokePath(shape, QPen(withOpacity(separator, kBackgroundOpacity), 1));

  const QImage magnifier =
      shell::symbolImage(u"magnifyingglass", kSymbolSize, sidebarSecondaryColor(palette()),
                         shell::SymbolWeight::regular, painterDeviceScale(painter));
  painter.drawImage(
      QRectF(kHorizontalInset, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize),
      magnifier);
}

}  // namespace zorvan::settings
