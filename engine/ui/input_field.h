#pragma once
// A one-line text entry. Selecting it (a touch) starts editing; while it is focused the
// characters typed in each frame (Input::inputString) are inserted at the end, a backspace
// removes the last character and Return submits (onSubmit and onEndEdit, then editing stops).
// Every character passes the field's filter: the content type's rule (integers, decimals,
// letters and digits, names), then the optional onValidateInput, which returns the character to
// insert or 0 to drop it; the character limit (0: none) caps the length.
//
// The text shows in `textComponent`; `placeholder` shows while the text is empty.

#include <functional>
#include <string>

#include "engine/ui/selectable.h"

namespace engine {

class Text;
class Graphic;

class InputField : public Selectable, public PointerClickHandler, public SubmitHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress };

  const std::string& text() const { return text_; }
  // Filtered and cut to the limit like typed text; raises onValueChanged when it changes.
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text);

  ContentType contentType = ContentType::Standard;
  int characterLimit = 0;
  bool readOnly = false;
  // (text so far, insert position, character) -> the character to insert, or 0 to drop it.
  std::function<char(const std::string&, int, char)> onValidateInput;

  Listeners<const std::string&> onValueChanged;
  Listeners<const std::string&> onEndEdit;
  Listeners<const std::string&> onSubmit;
  Listeners<const std::string&> onSelect;
  Listeners<const std::string&> onDeselect;

  Ref<Text> textComponent;
  Ref<Graphic> placeholder;

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Types characters as if from the keyboard (only while focused).
  void ProcessText(std::string_view typed);

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(PointerEventData& data) override;
  void OnSelect(PointerEventData& data) override;
  void OnDeselect(PointerEventData& data) override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  // The character to insert for `c` at the end of `current`, or 0.
  char Validate(const std::string& current, char c) const;
  std::string Filter(std::string_view text) const;
  void Apply(std::string text, bool notify);
  void Refresh();

  std::string text_;
  bool focused_ = false;
};

}  // namespace engine
