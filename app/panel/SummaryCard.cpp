#include "app/panel/SummaryCard.h"

#include <QBuffer>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include "app/panel/RowLayout.h"
#include "app/panel/logic/GlassSurface.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/text/TextStyles.h"

namespace zorvan::panel {
namespace {

using shell::TextStyle;

// The twenty capsules of the score.
class ScoreGauge final : public QWidget {
 public:
  ScoreGauge(int score, QWidget* parent) : QWidget(parent), m_score(score) {
    setFixedHeight(SummaryCard::kCapsuleHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal spacing = SummaryCard::kCapsuleSpacing;
    const qreal width = (static_cast<qreal>(this->width()) - spacing * (summary::kCapsules - 1)) /
                        summary::kCapsules;
    const qreal height = SummaryCard::kCapsuleHeight;
    for (int capsule = 0; capsule < summary::kCapsules; ++capsule) {
      const QRectF rect(capsule * (width + spacing), 0, width, height);
      painter.setBrush(
          UITheme::withOpacity(Qt::white, summary::isLit(capsule, m_score) ? 1 : 0.18));
      painter.drawPath(continuousRoundedRect(rect, std::min(width, height) / 2));
    }
  }

 private:
  int m_score;
};

QLabel* whiteLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  return label;
}

}  // namespace

SummaryCard::SummaryCard(const SummaryCardValues& values, const SummaryCardTexts& texts,
                         QWidget* parent)
    : QWidget(parent), m_values(values) {
  QPalette palette = this->palette();
  for (const auto role : {QPalette::WindowText, QPalette::Text}) palette.setColor(role, Qt::white);
  setPalette(palette);
  setFixedWidth(summary::kWidth);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  layout->setSpacing(kSpacing);

  const QFont headline = shell::textStyleFont(TextStyle::headline);
  auto* product = new QWidget(this);
  auto* productRow = new QHBoxLayout(product);
  productRow->setContentsMargins(0, 0, 0, 0);
  productRow->setSpacing(6);
  auto* shield = new QLabel(product);
  shield->setTextFormat(Qt::PlainText);
  const qreal symbolSize = UITheme::pixelSizeOf(headline) + 2;
  QImage image =
      shell::symbolImage(u"shield", symbolSize, Qt::white, shell::SymbolWeight::semibold, 2.0);
  shield->setPixmap(QPixmap::fromImage(image));
  productRow->addWidget(shield);
  productRow->addWidget(whiteLabel(texts.product, headline, product));
  layout->addLayout(spreadRow(product, whiteLabel(texts.host, headline, this), Qt::AlignVCenter));

  QLabel* title =
      whiteLabel(texts.headline, UITheme::systemFont(kHeadlineSize, QFont::DemiBold), this);
  title->setWordWrap(true);
  layout->addWidget(title);

  const QFont title2 = shell::textStyleFont(TextStyle::title2);
  layout->addLayout(spreadRow(whiteLabel(texts.scoreLabel, title2, this),
                              whiteLabel(texts.score, title2, this), Qt::AlignVCenter));
  layout->addWidget(new ScoreGauge(values.score, this));
  layout->addLayout(spreadRow(whiteLabel(texts.period, font(), this),
                              whiteLabel(texts.changes, font(), this), Qt::AlignVCenter));
  QLabel* remark = whiteLabel(texts.remark, shell::textStyleFont(TextStyle::callout), this);
  remark->setWordWrap(true);
  layout->addWidget(remark);
}

void SummaryCard::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, QColor::fromRgbF(0.07F, 0.19F, 0.14F));
  gradient.setColorAt(1, QColor::fromRgbF(0.15F, 0.37F, 0.16F));
  painter.fillRect(rect(), gradient);
}

QImage summaryImage(const SummaryCardValues& values, const SummaryCardTexts& texts,
                    qreal devicePixelRatio) {
  SummaryCard card(values, texts);
  card.ensurePolished();
  card.layout()->activate();
  const int height = card.layout()->totalHeightForWidth(summary::kWidth);
  card.resize(summary::kWidth, height);
  card.layout()->activate();
  QImage image(QSize(qRound(summary::kWidth * devicePixelRatio), qRound(height * devicePixelRatio)),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  card.render(&image);
  return image;
}

QByteArray pngData(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray data;
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
  return data;
}

void copyPng(QClipboard& clipboard, const QByteArray& png) {
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/png"), png);
  clipboard.setMimeData(mime);
}

}  // namespace zorvan::panel
