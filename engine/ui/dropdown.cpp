/*
 * Keeps a chosen index into a list of options, shows that option in a caption text and image, and
 * builds a pop-up list on demand. A click or submit calls Show, which makes a full-canvas blocker
 * and one button per option under the root canvas. Picking an item closes the list and goes
 * through SetValue, while touching the blocker only closes it. The list reference marks the pop-up
 * as open until Hide clears it.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

void Dropdown::SetValue(int value) { Set(value, true); }

void Dropdown::SetValueWithoutNotify(int value) { Set(value, false); }

// Out-of-range values are clamped: with 3 options, 7 becomes 2, and no options give 0. Choosing
// the current value again refreshes the caption but doesn't notify; otherwise listeners run last,
// with value_ and the caption already updated.
void Dropdown::Set(int value, bool notify) {
  const int clamped = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
  if (clamped == value_) {
    RefreshShownValue();
    return;
  }
  value_ = clamped;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

// Resets the index directly instead of through Set, so onValueChanged is not invoked.
void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // False for an empty list, where value_ is 0 but there is no option to read.
  const bool has = value_ >= 0 && value_ < static_cast<int>(options.size());
  if (Text* t = captionText.get()) t->SetText(has ? options[static_cast<size_t>(value_)].text : "");
  if (Image* i = captionImage.get()) {
    i->SetSprite(has ? options[static_cast<size_t>(value_)].image : nullptr);
    i->SetEnabled(has && options[static_cast<size_t>(value_)].image != nullptr);
  }
}

void Dropdown::Start() { RefreshShownValue(); }

void Dropdown::Show() {
  if (list_ || !isActiveAndEnabled() || !IsInteractable()) return;
  Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
  auto* self = RectTransform::Of(gameObject());
  if (!canvas || !self) return;
  Canvas& root = canvas->rootCanvas();
  RectTransform& rootRect = root.rectTransform();
  ConstructionScope scope;

  // The blocker covers the canvas under the list, so a touch elsewhere closes the list.
  GameObject& blocker = GameObject::CreateWith<RectTransform>("Blocker", &rootRect);
  RectTransform::Of(blocker)->StretchToParent();
  blocker.AddComponent<Image>().SetColor(Color::clear);
  Button& blockerButton = blocker.AddComponent<Button>();
  blockerButton.transition = Transition::None;
  blockerButton.onClick.AddListener(*this, [this] { Hide(); });
  blocker_ = Ref<GameObject>(&blocker);

  GameObject& list = GameObject::CreateWith<RectTransform>("Dropdown List", &rootRect);
  auto* listRect = RectTransform::Of(list);
  const Rect mine = self->worldRect();
  // The dropdown's width is measured in pixels but the list is sized in canvas units: 600 pixels
  // at scale 2 make it 300 units wide.
  const float scale = root.scaleFactor() > 0 ? root.scaleFactor() : 1.0f;
  const float height = itemHeight * static_cast<float>(options.size());
  listRect->SetSizeDelta(Vector2(mine.width / scale, height));
  listRect->SetPivot(Vector2(0.5f, 1.0f));
  // Just below the dropdown, in the root canvas's units.
  const Vector3 top = rootRect.InverseTransformPoint(Vector3(mine.center().x, mine.yMin(), 0.0f));
  listRect->SetLocalPosition(top);
  // The list looks like the dropdown itself: each item its box (sprite, slicing and colour) with
  // its caption's lettering, the chosen option's item lighter, the list behind them darker.
  const Image* box = GetComponent<Image>();
  const Text* caption = captionText.get();
  const Color boxColor = box ? box->color().WithAlpha(1.0f) : Color(0.2f, 0.24f, 0.32f, 1.0f);
  Image& listImage = list.AddComponent<Image>();
  listImage.SetColor((boxColor * 0.6f).WithAlpha(1.0f));
  for (size_t i = 0; i < options.size(); ++i) {
    GameObject& item = GameObject::CreateWith<RectTransform>(
        "Item " + std::to_string(i) + ": " + options[i].text, listRect);
    auto* itemRect = RectTransform::Of(item);
    // Stretched along the list's top edge, so a size delta of 0 in x means the list's full width.
    // Items stack downward: with itemHeight 40, item 2 sits at y -80.
    itemRect->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    itemRect->SetPivot(Vector2(0.5f, 1.0f));
    itemRect->SetSizeDelta(Vector2(0.0f, itemHeight));
    itemRect->SetAnchoredPosition(Vector2(0.0f, -itemHeight * static_cast<float>(i)));
    Image& itemImage = item.AddComponent<Image>();
    if (box) {
      itemImage.SetSprite(box->sprite());
      itemImage.type = box->type;
    }
    const bool chosen = static_cast<int>(i) == value_;
    itemImage.SetColor(chosen ? Lerp(boxColor, Color::white, 0.3f) : boxColor);
    Button& b = item.AddComponent<Button>();
    const int index = static_cast<int>(i);
    b.onClick.AddListener(*this, [this, index] {
      // Closes first, so a listener run by SetValue finds list_ empty and can open the list again.
      // The button itself lasts until the end of the frame, so its handler can finish.
      Hide();
      SetValue(index);
    });
    GameObject& label = GameObject::CreateWith<RectTransform>("Item Label", itemRect);
    RectTransform::Of(label)->StretchToParent();
    Text& t = label.AddComponent<Text>();
    t.SetText(options[i].text);
    t.raycastTarget = false;
    if (caption) {
      t.font = caption->font;
      t.fontSize = caption->fontSize;
      t.fontStyle = caption->fontStyle;
      t.alignment = caption->alignment;
      t.SetColor(caption->color());
    } else {
      t.alignment = TextAnchor::MiddleCenter;
      t.fontSize = static_cast<int>(itemHeight * 0.5f);
    }
  }
  list_ = Ref<GameObject>(&list);
}

void Dropdown::Hide() {
  // Hidden now (no more touches this frame), gone at the end of the frame.
  for (GameObject* o : {list_.get(), blocker_.get()}) {
    if (!o) continue;
    o->SetActive(false);
    Destroy(*o);
  }
  // Cleared at once, since the objects outlive this call and Show refuses to open while list_ is
  // set.
  list_.reset();
  blocker_.reset();
}

void Dropdown::OnPointerClick(PointerEventData& /*data*/) { Show(); }

void Dropdown::OnSubmit(PointerEventData& /*data*/) { Show(); }

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  // The list hangs under the root canvas, not under this object, so disabling the dropdown would
  // otherwise leave it on screen.
  Hide();
}

}  // namespace engine
