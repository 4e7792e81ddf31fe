/*
 * Hands each call of the Host interface unchanged to the one inner host it owns, with no lock,
 * cache or check of its own. A derived host's override is seen by callers of the outer object
 * only: calls the inner host makes on itself go past it.
 */
#include "host/common/forwarding_host.h"

namespace platform::host {

// Takes ownership; `inner` must not be null, since no forwarding call tests it before use.
ForwardingHost::ForwardingHost(std::unique_ptr<Host> inner) : inner_(std::move(inner)) {}

ForwardingHost::~ForwardingHost() = default;

// Overriding this alone leaves SleepMicros and WaitEvent on the inner host's clock.
std::uint64_t ForwardingHost::NowMicros() {
    return inner_->NowMicros();
}

void ForwardingHost::SleepMicros(std::uint64_t micros) {
    inner_->SleepMicros(micros);
}

bool ForwardingHost::PollEvent(Event& event) {
    return inner_->PollEvent(event);
}

void ForwardingHost::WaitEvent(std::uint64_t timeoutMicros) {
    inner_->WaitEvent(timeoutMicros);
}

int ForwardingHost::DesktopWidth() {
    return inner_->DesktopWidth();
}

int ForwardingHost::DesktopHeight() {
    return inner_->DesktopHeight();
}

void ForwardingHost::UpdateWindow(const WindowState& state) {
    inner_->UpdateWindow(state);
}

void ForwardingHost::SetCursor(const CursorImage* image) {
    inner_->SetCursor(image);
}

void ForwardingHost::ShowMessageBox(const std::string& caption, const std::string& text) {
    inner_->ShowMessageBox(caption, text);
}

const DisplayCapabilities& ForwardingHost::Capabilities() {
    return inner_->Capabilities();
}

bool ForwardingHost::EnterExclusiveMode(const DisplayMode& mode) {
    return inner_->EnterExclusiveMode(mode);
}

void ForwardingHost::LeaveExclusiveMode() {
    inner_->LeaveExclusiveMode();
}

bool ForwardingHost::DisplayAvailable() {
    return inner_->DisplayAvailable();
}

std::uint64_t ForwardingHost::DisplayLossCount() {
    return inner_->DisplayLossCount();
}

void ForwardingHost::Present(const std::uint32_t* xrgb, int width, int height, int pitch) {
    inner_->Present(xrgb, width, height, pitch);
}

std::unique_ptr<InstanceLock> ForwardingHost::TryLockInstance(const std::string& name) {
    return inner_->TryLockInstance(name);
}

// The device is the inner host's own, so calls made on it do not pass through here.
AudioDevice* ForwardingHost::Audio() {
    return inner_->Audio();
}

}  // namespace platform::host
