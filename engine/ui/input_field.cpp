/*
 * Edits one line of text held in text_. Typed and assigned characters go through Validate one at a
 * time, and Apply stores the result, refreshes the visuals and then tells the listeners. Update
 * hands the frame's keyboard input to ProcessText while the field is focused; click, submit and
 * select events all turn the focus on through ActivateInputField. An edit ends through a line
 * break or DeactivateInputField, and both raise onEndEdit with the stored text.
 */
#include "engine/ui/input_field.h"

#include <cctype>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace engine {

namespace {
bool IsAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
}  // namespace

char InputField::Validate(const std::string& current, char c) const {
  const int pos = static_cast<int>(current.size());
  // Control characters never enter a one-line field.
  if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return 0;
  switch (contentType) {
    case ContentType::Standard:
      break;
    case ContentType::IntegerNumber:
      // A minus sign counts only as the first character kept: "-5" passes, while the "-" in "5-"
      // is dropped.
      if (!(std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && pos == 0))) return 0;
      break;
    case ContentType::DecimalNumber:
      if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && pos == 0)) break;
      // Point and comma share one slot, so after "1,5" neither a second comma nor a point is
      // accepted.
      if ((c == '.' || c == ',') && current.find_first_of(".,") == std::string::npos) break;
      return 0;
    case ContentType::Alphanumeric:
      if (!IsAsciiAlnum(c)) return 0;
      break;
    case ContentType::Name:
      // Letters, with single spaces or apostrophes between words.
      if (std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) break;
      if ((c == ' ' || c == '\'') && pos > 0 && current.back() != ' ' && current.back() != '\'') break;
      return 0;
    case ContentType::EmailAddress:
      if (IsAsciiAlnum(c) || std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(c) != std::string_view::npos) {
        if (c == '@' && current.find('@') != std::string::npos) return 0;
        break;
      }
      return 0;
  }
  // The custom check runs last: it sees only characters the content type let through, and what it
  // returns is not tested again.
  if (onValidateInput) return onValidateInput(current, pos, c);
  return c;
}

std::string InputField::Filter(std::string_view text) const {
  std::string out;
  for (char c : text) {
    // Validating against out, not text, makes the position rules see what was kept: with
    // IntegerNumber "a-5" gives "-5". Dropped characters do not use up the limit.
    if (characterLimit > 0 && static_cast<int>(out.size()) >= characterLimit) break;
    const char v = Validate(out, c);
    if (v != 0) out.push_back(v);
  }
  return out;
}

void InputField::SetText(std::string_view text) { Apply(Filter(text), true); }

void InputField::SetTextWithoutNotify(std::string_view text) { Apply(Filter(text), false); }

void InputField::Apply(std::string text, bool notify) {
  // Equal text raises no event, but the visuals are still brought in line with text_.
  if (text == text_) {
    Refresh();
    return;
  }
  text_ = std::move(text);
  Refresh();
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::Refresh() {
  if (Text* t = textComponent.get()) t->SetText(text_);
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  if (!isActiveAndEnabled() || !IsInteractable() || readOnly || focused_) return;
  focused_ = true;
}

void InputField::DeactivateInputField() {
  // Return has already cleared focused_, so a deselect that follows does not raise onEndEdit a
  // second time.
  if (!focused_) return;
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::ProcessText(std::string_view typed) {
  if (!focused_) return;
  // Edits go to a copy, so a batch of several characters raises onValueChanged at most once.
  std::string next = text_;
  for (char c : typed) {
    if (c == '\b') {
      // "é" is the bytes C3 A9: the cut steps back over the continuation byte A9 to C3, and both
      // are erased. On empty text a backspace does nothing.
      if (!next.empty()) {
        // Remove a whole UTF-8 character.
        size_t cut = next.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(next[cut]) & 0xC0) == 0x80) --cut;
        next.erase(cut);
      }
      continue;
    }
    // Text is stored before the listeners run, and whatever follows the line break in the batch is
    // discarded.
    if (c == '\n' || c == '\r') {
      Apply(next, true);
      focused_ = false;
      onSubmit.Invoke(text_);
      onEndEdit.Invoke(text_);
      return;
    }
    // Skips instead of stopping, so that a later backspace or line break in the same batch still
    // works on a full field.
    if (characterLimit > 0 && static_cast<int>(next.size()) >= characterLimit) continue;
    const char v = Validate(next, c);
    if (v != 0) next.push_back(v);
  }
  Apply(next, true);
}

void InputField::OnPointerClick(PointerEventData& /*data*/) { ActivateInputField(); }

void InputField::OnSubmit(PointerEventData& /*data*/) { ActivateInputField(); }

void InputField::OnSelect(PointerEventData& data) {
  Selectable::OnSelect(data);
  ActivateInputField();
  onSelect.Invoke(text_);
}

void InputField::OnDeselect(PointerEventData& data) {
  Selectable::OnDeselect(data);
  DeactivateInputField();
  onDeselect.Invoke(text_);
}

void InputField::Start() { Refresh(); }

void InputField::Update() {
  if (!focused_) return;
  const std::string_view typed = Input::inputString();
  if (!typed.empty()) ProcessText(typed);
  // If typed already held a line break, that call ended the edit and this one returns at the focus
  // check.
  if (Input::GetKeyDown(KeyCode::Return)) ProcessText("\n");
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

}  // namespace engine
