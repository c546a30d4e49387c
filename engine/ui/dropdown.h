#pragma once
// A drop-down choice: a caption showing the chosen option; a click opens a list of the options
// over the canvas (with a blocker behind it that closes the list when touched elsewhere), and
// choosing an item sets the value, raises onValueChanged and closes the list.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/selectable.h"

namespace engine {

class Text;
class Image;
struct Sprite;

class Dropdown : public Selectable, public PointerClickHandler, public SubmitHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
  };

  std::vector<OptionData> options;
  Ref<Text> captionText;
  Ref<Image> captionImage;
  Listeners<int> onValueChanged;
  // Height of one item of the open list, in canvas units.
  float itemHeight = 60.0f;

  int value() const { return value_; }
  // Clamped to the options; raises onValueChanged when it changes.
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  // Shows the chosen option's text (and image) in the caption.
  void RefreshShownValue();

  void Show();
  void Hide();
  bool expanded() const { return static_cast<bool>(list_); }
  // The open list's object ("Dropdown List"), holding "Item 0: <text>", "Item 1: <text>", ...
  GameObject* list() const { return list_.get(); }

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(PointerEventData& data) override;
  void Start() override;
  void OnDisable() override;

 private:
  void Set(int value, bool notify);
  int value_ = 0;
  Ref<GameObject> list_;
  Ref<GameObject> blocker_;
};

}  // namespace engine
