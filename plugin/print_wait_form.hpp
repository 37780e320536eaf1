// TPrintWaitForm: the small stay-on-top window shown while an export runs, with a title line, a status
// line and a progress bar. It grows or shrinks vertically so that both texts show in full, wrapped to
// the window's width.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_metrics.hpp"
#include "platform/ui.hpp"

namespace plugin {

struct TLabel {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::string Caption;
};

// The bar's range and steps; the window shows its position.
class TProgressBar {
public:
    explicit TProgressBar(platform::ProgressWindow& window) : window_(window) {}
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Step() const { return step_; }
    int Position() const { return position_; }
    void SetMin(int value);
    void SetMax(int value);
    void SetStep(int value) { step_ = value; }
    void SetPosition(int value);
    void StepIt();  // wraps to the minimum past the maximum, as the common control does

private:
    platform::ProgressWindow& window_;
    int min_ = 0;
    int max_ = 100;
    int step_ = 1;
    int position_ = 0;
};

class TPrintWaitForm {
public:
    static constexpr int kClientWidth = 274;
    static constexpr int kDesignClientHeight = 75;
    static constexpr int kMargin = 8;
    static constexpr int kProgressHeight = 20;
    static constexpr int kDesignTitleHeight = 13;

    TPrintWaitForm();

    void SetCaption(std::string_view caption);
    void Show();
    void SetTitle(std::string_view text);
    void SetStatus(std::string_view text);
    void SetPosition(int value) { progress_.SetPosition(value); }
    int Position() const { return progress_.Position(); }
    TProgressBar& PWProgress() { return progress_; }

    // The height DrawTextA gives the text at the label's width in the window's font.
    int MeasureText(const TLabel& label, std::string_view text) const;

    int ClientWidth() const { return kClientWidth; }
    int ClientHeight() const { return client_height_; }
    // The labels as the layout places them.
    TLabel PWLabel() const;
    TLabel STLabel() const;
    const platform::FontSpec& Font() const { return font_; }
    const std::string& Caption() const { return window_.State().caption; }

private:
    void set_client_height(int height);

    platform::FontSpec font_;
    platform::ProgressWindow window_;
    TProgressBar progress_;
    int client_height_ = kDesignClientHeight;
    int title_height_ = kDesignTitleHeight;
    std::string title_;
    std::string status_;
};

}  // namespace plugin
