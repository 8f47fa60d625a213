/*
 * Lays out the welcome's first page as a centred column of icon, branded title, headline,
 * paragraph and button. The stretches above and between push the button toward the bottom. Every
 * string comes from OnboardingWords::hello through the stored say function, and retell calls that
 * function again to refresh the texts in place without rebuilding widgets.
 */
#include "lifecycle/ui/OnboardingHello.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/OmbIcon.h"
#include "design/ui/PillButton.h"
#include "lifecycle/ui/WelcomeText.h"

#include <QVBoxLayout>

namespace ombrix {

namespace {

constexpr qreal kIcon = 112;
constexpr int kHelloSpacing = int(OmbTokens::Space::s16 + 2);

} // namespace

OnboardingHello::OnboardingHello(OnboardingWords::Say say, std::function<void()> start, QWidget* parent)
    : QWidget(parent), m_say(std::move(say)) {
    const OnboardingWords::Hello words = OnboardingWords::hello(m_say);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kHelloSpacing);
    column->addStretch(1);
    column->addSpacing(kHelloSpacing);
    column->addWidget(new OmbIcon(kIcon, this), 0, Qt::AlignHCenter);

    const Brand::Title title = Brand::title(words.title, OmbTokens::PixelSize::display);
    m_title = new WelcomeText(title.text, title.font, &OmbPalette::text, Qt::AlignHCenter, this);
    // The title gets its own wrapper so its extra top and bottom margins add to the column's
    // spacing.
    auto* titled = new QWidget(this);
    auto* titleBox = new QVBoxLayout(titled);
    titleBox->setContentsMargins(0, int(OmbTokens::Space::s8), 0, int(OmbTokens::Space::s8 + 2));
    titleBox->addWidget(m_title);
    column->addWidget(titled);

    m_headline = new WelcomeText(words.headline, Brand::body(OmbTokens::TextSize::lead, QFont::DemiBold),
                                 &OmbPalette::text, Qt::AlignHCenter, this);
    column->addWidget(m_headline);
    m_paragraph = new WelcomeText(words.paragraph, Brand::body(OmbTokens::TextSize::step), &OmbPalette::text2,
                                  Qt::AlignHCenter, this);
    m_paragraph->setLineSpacing(2);
    column->addWidget(m_paragraph);
    column->addSpacing(kHelloSpacing);
    column->addStretch(1);
    column->addSpacing(kHelloSpacing);

    m_button = new PillButton(words.button, true, std::move(start), this);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addSpacing(kHelloSpacing + int(OmbTokens::Space::s12));
    // Return on this page clicks the button, so keyboard and mouse share one path.
    m_return = std::make_unique<WelcomeReturn>(this, [this] { m_button->click(); });
}

OnboardingHello::~OnboardingHello() = default;

void OnboardingHello::retell() {
    const OnboardingWords::Hello words = OnboardingWords::hello(m_say);
    // Only the title's text is taken from Brand::title here; the font set in the constructor
    // stays.
    m_title->setText(Brand::title(words.title, OmbTokens::PixelSize::display).text);
    m_headline->setText(words.headline);
    m_paragraph->setText(words.paragraph);
    m_button->setText(words.button);
    // New button text can change its size hint; updateGeometry lets the layout resize the pill.
    m_button->updateGeometry();
}

} // namespace ombrix
