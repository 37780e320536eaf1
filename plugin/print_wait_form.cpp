// The progress window's layout arithmetic over the platform's text measuring.
#include "plugin/print_wait_form.hpp"

#include <limits>
#include <stdexcept>

#include "estimate/ansi_text.hpp"

namespace plugin {
namespace {

// The height sums of the layout, checked as the original's overflow-checked arithmetic.
int checked_sum(std::initializer_list<int> terms) {
    // Sums in long long so that a total past int's range is caught before narrowing: two terms of
    // 2147483647 give 4294967294, which exceeds the limit and throws std::overflow_error instead
    // of wrapping to a negative height.
    long long sum = 0;
    for (int t : terms) sum += t;
    if (sum > std::numeric_limits<int>::max() || sum < std::numeric_limits<int>::min()) {
        throw std::overflow_error("Arithmetic overflow");
    }
    return static_cast<int>(sum);
}

}  // namespace

// The whole range is sent again and the position re-clamped, because moving a bound can leave the
// old position outside it: at position 80, SetMax(50) leaves the position at 50.
void TProgressBar::SetMin(int value) {
    min_ = value;
    window_.SetRange(min_, max_);
    SetPosition(position_);
}

void TProgressBar::SetMax(int value) {
    max_ = value;
    window_.SetRange(min_, max_);
    SetPosition(position_);
}

void TProgressBar::SetPosition(int value) {
    position_ = value < min_ ? min_ : (value > max_ ? max_ : value);
    window_.SetPosition(position_);
}

// Adds in long long so that a large step cannot overflow int; past the maximum the excess is
// carried from the minimum: with 0..100, position 99 and step 5, next is 104 and the position
// becomes 4. SetPosition clamps the result, so 99 plus a step of 250 ends at 100.
void TProgressBar::StepIt() {
    const long long next = static_cast<long long>(position_) + step_;
    SetPosition(next > max_ ? min_ + static_cast<int>(next - max_) : static_cast<int>(next));
}

TPrintWaitForm::TPrintWaitForm()
    : font_{u"Tahoma", 11, 400, false, false, false},
      window_(kClientWidth, kDesignClientHeight),
      progress_(window_) {
    // The design caption, shown until the export command sets its own.
    window_.SetCaption(estimate::ansi_text("Идет печать..."));
    // Setting the title and the status to empty text replaces the design heights with measured
    // ones; the title goes first because SetStatus sums with the title height that SetTitle
    // stores.
    progress_.SetMin(0);
    progress_.SetMax(100);
    progress_.SetStep(1);
    SetTitle("");
    SetStatus("");
}

void TPrintWaitForm::SetCaption(std::string_view caption) {
    window_.SetCaption(caption);
}

void TPrintWaitForm::Show() {
    window_.Show();
}

TLabel TPrintWaitForm::PWLabel() const {
    return {kMargin, kMargin, kClientWidth - 2 * kMargin, title_height_, title_};
}

TLabel TPrintWaitForm::STLabel() const {
    // Fills the space between the title (and its bottom margin) and the bar (and the status line's margin).
    const int top = kMargin + title_height_ + kMargin;
    // At the design size (client 75, title 13) the top is 8 + 13 + 8 = 29 and the height is 75 -
    // 29 - 8 - 20 = 18.
    return {kMargin, top, kClientWidth - 2 * kMargin, client_height_ - top - kMargin - kProgressHeight,
            status_};
}

int TPrintWaitForm::MeasureText(const TLabel& label, std::string_view text) const {
    return platform::measure_text_height(font_, text, label.Width);
}

// client_height_ is what STLabel reads, so it and the window must change together.
void TPrintWaitForm::set_client_height(int height) {
    client_height_ = height;
    window_.SetClientHeight(height);
}

void TPrintWaitForm::SetTitle(std::string_view text) {
    const int h = MeasureText(PWLabel(), text);
    // STLabel is taken before title_height_ changes, so its height still rests on the old title;
    // the sum then comes to the old client height plus the change in title height (75 with title
    // 13 becomes 88 for a 26-high title), and the status keeps its height.
    set_client_height(checked_sum({h, kMargin, kMargin, STLabel().Height, kMargin, kProgressHeight}));
    title_height_ = h;
    title_ = std::string(text);
    window_.SetTitle(text);
}

void TPrintWaitForm::SetStatus(std::string_view text) {
    const int h = MeasureText(STLabel(), text);
    // Client height is the status height plus the title height plus three margins and the bar:
    // status 18 and title 13 give 18 + 13 + 24 + 20 = 75, the design height.
    set_client_height(checked_sum({h, title_height_, kMargin, kMargin, kMargin, kProgressHeight}));
    status_ = std::string(text);
    window_.SetStatus(text);
}

}  // namespace plugin
