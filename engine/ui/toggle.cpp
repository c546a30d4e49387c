/*
 * Changes of a toggle's value all pass through Toggle::Set, which checks the group's keep-one-on
 * rule, stores the value, lets the group switch the others off, updates the graphic and calls the
 * listeners last. The group does its part by calling back into the setters of the other toggles,
 * so Set is re-entered for each of them.
 */
#include "engine/ui/toggle.h"

#include <algorithm>

#include "engine/ui/graphic.h"

namespace engine {

void Toggle::SetIsOn(bool value) { Set(value, true); }

void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
  if (isOn_ == value) return;
  ToggleGroup* g = group_.get();
  // In a group that must keep one toggle on, the one that is on cannot switch off on its own.
  if (!value && g && !g->allowSwitchOff && isActiveAndEnabled()) {
    bool another = false;
    // This toggle is still on here and so is in the list itself; only a different one permits
    // switching off.
    for (Toggle* t : g->ActiveToggles()) another = another || t != this;
    if (!another) return;
  }
  // Stored before the group is told, so listeners of the toggles being switched off already see
  // this one on.
  isOn_ = value;
  if (value && g && isActiveAndEnabled()) g->NotifyToggleOn(*this, notify);
  ShowGraphic();
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() {
  if (Graphic* gr = graphic.get()) gr->SetEnabled(isOn_);
}

// Joining while on switches the new group's other toggles off, with callbacks.
void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(*this);
  group_ = Ref<ToggleGroup>(group);
  if (group) {
    group->RegisterToggle(*this);
    if (isOn_ && isActiveAndEnabled()) group->NotifyToggleOn(*this);
  }
}

void Toggle::OnPointerClick(PointerEventData& /*data*/) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnSubmit(PointerEventData& data) { OnPointerClick(data); }

void Toggle::OnEnable() {
  Selectable::OnEnable();
  ShowGraphic();
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(*this);
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
  // Clears dead references and any earlier entry, so a toggle is listed once and registering again
  // moves it to the end.
  std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.get() == &toggle; });
  toggles_.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
  std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
  // A copy, because listeners run inside the loop and may add or remove toggles.
  const std::vector<Ref<Toggle>> all = toggles_;
  for (const Ref<Toggle>& r : all) {
    Toggle* t = r.get();
    if (!t || t == &toggle || !t->isOn()) continue;
    // Switching the others off must not be refused by the keep-one-on rule.
    const bool allow = allowSwitchOff;
    allowSwitchOff = true;
    if (sendCallback) {
      t->SetIsOn(false);
    } else {
      t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = allow;
  }
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

// Goes by isOn() alone, so a disabled toggle that is on counts too.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& r : toggles_) {
    if (Toggle* t = r.get(); t && t->isOn()) out.push_back(t);
  }
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  const bool allow = allowSwitchOff;
  // Lifted for the whole loop; otherwise the last active toggle would refuse to go off.
  allowSwitchOff = true;
  for (const Ref<Toggle>& r : std::vector<Ref<Toggle>>(toggles_)) {
    Toggle* t = r.get();
    if (!t) continue;
    if (sendCallback) {
      t->SetIsOn(false);
    } else {
      t->SetIsOnWithoutNotify(false);
    }
  }
  allowSwitchOff = allow;
}

}  // namespace engine
