// The progress bar of the export's progress window as the composers see it. The export command owns the
// window; a composer only moves its bar.
#pragma once

namespace composer {

class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual int Position() const = 0;
    virtual int Max() const = 0;
    virtual void SetPosition(int position) = 0;
    // One step forward, as the common control's StepIt.
    virtual void StepIt() = 0;
};

}  // namespace composer
