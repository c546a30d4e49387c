#pragma once
// The start-grade banner: after the start it grades the player's reaction time against the
// perfect-start window of the car's acceleration (perfect, great, good, else early or late),
// shows the grade sliding in from the right, and stores it in the duel for the match report.

#include <string>
#include <string_view>

#include "engine/color.h"
#include "kolvex.pb.h"
#include "race/start_banner.h"

namespace kolvex {

class DuelSession;

// One grade: what the banner says and how, and what the match report gets.
struct StartGrade {
  std::string text;
  bool good = false;  // face and outline colours of the good grades, else the bad ones
  ::kolvex::ReactionTime grade = BAD;
};

// r = |reactionTime|: below P perfect, below 2P great, below 3P good; otherwise early for a press
// before the signal, late after it.
StartGrade GradeStart(float reactionTime, float perfectStartTime);

class GoodStart : public StartBanner {
 public:
  engine::Color goodColor = engine::Color::green;
  engine::Color greatColor = engine::Color::green;
  engine::Color perfectColor = engine::Color::green;
  engine::Color badColor = engine::Color::red;
  engine::Color goodOutlineColor = engine::Color::white;
  engine::Color badOutlineColor = engine::Color::black;
  // The outline colour of the banner's text, in its "Kolvex/Text" material ("_OutlineColor"; the
  // text gets a material of its own when it has none); white while there is no text.
  engine::Color outlineColor() const;
  void SetOutlineColor(const engine::Color& color);
  static constexpr std::string_view kTextShader = "Kolvex/Text";
  static constexpr std::string_view kOutlineColorProperty = "_OutlineColor";

  // The duel the grade is stored in; null: DuelSession::Instance().
  DuelSession* duelSession = nullptr;

  // Grades and shows the banner; nothing while no reaction time is known.
  void ShowGoodStart();
};

}  // namespace kolvex
