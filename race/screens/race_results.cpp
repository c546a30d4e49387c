/*
 * Turns the events of a race into a timed chain of result texts and, after the second race, into
 * the match report. Start subscribes to the events; HandleReplaySaved or HandleStoppageTimeEnd
 * then sets playerTime and enters the chain at ShowOutcome, where every step starts the next
 * through a tween callback or a delayed call. If the opponent is still driving when the chain
 * ends, dashes stand in for its time until FillOpponentTime replaces them. Both routes meet in
 * HandleRaceFinished, which raceFinishedShown_ lets through once per race. HandleRaceReset clears
 * the per-race state, while racesFinished carries over and decides whether race 2 or the end of
 * the duel follows.
 */
#include "race/screens/race_results.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "backend/api_client.h"
#include "core/format.h"
#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/render/material.h"
#include "engine/tuning.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/replay.h"
#include "race/replay_recorder.h"
#include "race/screens/duel_results.h"
#include "race/screens/race_hud.h"

namespace kolvex {

int CountCheckpointsWon(const Replay& player, const Replay* opponent) {
  // Without a checkpoint list the player wins none, whatever the opponent did.
  if (!player.checkpointTimes) return 0;
  const std::vector<float>* theirs =
      opponent && opponent->checkpointTimes ? &*opponent->checkpointTimes : nullptr;
  int count = 0;
  for (size_t i = 0; i < player.checkpointTimes->size(); ++i) {
    const float mine = (*player.checkpointTimes)[i];
    // A checkpoint the player never reached is written with no time (0 or below).
    if (!(mine > 0)) continue;
    // An index past the end of the opponent's list counts as not reached. Player times {10.0,
    // 20.0, 0, 40.0} against {10.5, 20.0}: index 0 is earlier and won, 1 is a tie, 2 was not
    // reached, 3 has no counterpart and is won, so the count is 2.
    if (!theirs || i >= theirs->size() || !((*theirs)[i] > 0) || mine < (*theirs)[i]) ++count;
  }
  return count;
}

namespace {

// The opponent's run as a Replay; none when its body cannot be read (its checkpoints are then
// unknown, which counts as not reached).
std::optional<Replay> ReadOpponentRun(const ReplayDto& dto) {
  try {
    Replay replay;
    replay.FromDto(dto);
    return replay;
  } catch (const std::exception& e) {
    engine::Log::Warning("Opponent run " + dto.externalid() + " is unreadable: " + e.what());
    return std::nullopt;
  }
}

// Serializes a run straight into a protobuf bytes field. The string gets its full size first
// because Write fills a fixed span and cannot grow it. On false, out may hold a partly written
// run, so the caller has to drop the message.
bool WriteRun(const Replay& replay, std::string& out) {
  try {
    out.assign(static_cast<size_t>(replay.GetSize()), '\0');
    replay.Write(std::span<uint8_t>(reinterpret_cast<uint8_t*>(out.data()), out.size()));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The sign carries whether the run was finished: a finished run of 62.5 s is sent as 62.5, an
// unfinished one as -62.5.
float SignedLapTime(const Replay& replay) { return replay.finished ? replay.time : -replay.time; }

}  // namespace

std::optional<MatchCompletedDto> BuildMatchCompleted(const DuelSession& session,
                                                     std::string* problem) {
  // Gives each early exit one form: the reason goes to problem, if the caller passed one, and the
  // result is empty.
  auto fail = [problem](const char* what) -> std::optional<MatchCompletedDto> {
    if (problem) *problem = what;
    return std::nullopt;
  };
  // Local shared pointers keep all four runs alive while the report is built, even if the
  // session's own pointers are replaced meanwhile.
  const std::shared_ptr<const Replay> lead = session.playerLeadReplay;
  const std::shared_ptr<const Replay> tail = session.playerTailReplay;
  const std::shared_ptr<const ReplayDto> opponentLead = session.opponentLeadReplayDto();
  const std::shared_ptr<const ReplayDto> opponentTail = session.opponentTailReplayDto();
  if (!lead || !tail) return fail("a run of the player is missing");
  if (!opponentLead || !opponentTail) return fail("a run of the opponent is missing");
  if (!session.duelResult) return fail("the duel has no result");

  MatchCompletedDto match;
  if (!WriteRun(*lead, *match.mutable_playerleadreplaydata()) ||
      !WriteRun(*tail, *match.mutable_playertailreplaydata())) {
    return fail("a run of the player is too large to send");
  }
  // In the race the player led, the opponent drove its Tail run, and the other way round.
  const std::optional<Replay> theirTail = ReadOpponentRun(*opponentTail);
  const std::optional<Replay> theirLead = ReadOpponentRun(*opponentLead);
  // Adds up both races of the duel. A run of the opponent that could not be read is passed as
  // null, which makes every checkpoint the player reached in that race a won one.
  const int checkpointsWon = CountCheckpointsWon(*lead, theirTail ? &*theirTail : nullptr) +
                             CountCheckpointsWon(*tail, theirLead ? &*theirLead : nullptr);

  const DuelResult& result = *session.duelResult;
  match.set_trackid(lead->trackName);
  match.set_playerleadtimestamp(static_cast<uint64_t>(lead->timestamp));
  match.set_playerleadlaptime(SignedLapTime(*lead));
  match.set_playertailtimestamp(static_cast<uint64_t>(tail->timestamp));
  match.set_playertaillaptime(SignedLapTime(*tail));
  match.set_opponentleadreplayid(opponentLead->externalid());
  match.set_opponenttailreplayid(opponentTail->externalid());
  match.set_playerwon(result.outcome == DuelOutcome::PlayerWon);
  // Ranges from 0 to 2 and is independent of the outcome above, so a player can win one race and
  // still lose the duel.
  match.set_raceswon((result.PlayerWonRace1() ? 1 : 0) + (result.PlayerWonRace2() ? 1 : 0));
  match.set_timediff(result.TotalDiff());
  match.set_checkpointswon(checkpointsWon);
  match.set_race1start(session.race1Start);
  match.set_race2start(session.race2Start);
  return match;
}

namespace {

constexpr const char* kTimePattern = "##0.00";
// Three sections, for positive, negative and zero values: 1.5 is shown as +1.50, -1.5 as -1.50,
// and zero without a sign.
constexpr const char* kDifferencePattern = "+##0.00;-##0.00;0.00";
constexpr const char* kNoTime = "--.--s";

// Null when the component's transform is not a RectTransform. ShowText checks for that; the other
// callers dereference the result directly, so the header texts and the divider must be laid out
// with a RectTransform.
engine::RectTransform* RectOf(const engine::Component& c) {
  return dynamic_cast<engine::RectTransform*>(&c.transform());
}

// Texts are set only when they change.
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (text && text->text() != value) text->SetText(value);
}

std::string OpponentName() {
  const std::shared_ptr<const OpponentDto> opponent = DuelSession::Instance().opponent;
  return opponent ? opponent->playername() : std::string();
}

}  // namespace

std::shared_ptr<engine::Material> TextFaceMaterial(std::string name, const engine::Color& face) {
  std::shared_ptr<engine::Material> material = engine::Material::Create("UI/Text", std::move(name));
  material->SetColor(engine::Graphic::kFaceColor, face);
  return material;
}

// Fills in only what is not set yet, so settings, a RaceUI or materials assigned before Start are
// kept. The layout values are read here, before any animation moves or resizes the widgets.
void RaceResultsHud::Start() {
  if (!settings) settings = std::make_shared<GameplaySettings>(GameplaySettings::Get());
  if (!raceUI) raceUI = engine::FindObjectOfType<RaceUI>();
  if (!whiteMaterial) whiteMaterial = TextFaceMaterial("DifferenceEven", engine::Color::white);
  if (!greenMaterial) greenMaterial = TextFaceMaterial("DifferenceAhead", engine::Color::green);
  if (!redMaterial) redMaterial = TextFaceMaterial("DifferenceBehind", engine::Color::red);
  // Taken now because MoveHeaderUp later shifts this text; HandleRaceReset returns it to this
  // height.
  if (raceNumberText) raceNumberHomeY = RectOf(*raceNumberText)->anchoredPosition().y;
  if (imageDivider) dividerWidth_ = RectOf(*imageDivider)->size().x;
  // Hidden until a race ends (and for good while a replay is watched or in Local mode).
  SetActive(canvas, false);
  // Without subscriptions no event reaches the overlay, and waitingForOpponent stays false, so
  // Update does nothing either.
  if (DuelSession::Instance().watchingReplay) return;
  // The handlers go through a Ref that is tested on each call, so an event that arrives after this
  // component is gone is ignored.
  engine::Ref<RaceResultsHud> self(this);
  auto call = [self](void (RaceResultsHud::*handler)()) {
    return [self, handler] {
      if (self) ((*self).*handler)();
    };
  };
  // Each source is optional, but it has to exist by now: one created after Start is not subscribed
  // to.
  if (ReplayRecorder* recorder = ReplayRecorder::Latest()) {
    subscriptions_.Add(recorder->OnReplaySaved.Subscribe(call(&RaceResultsHud::HandleReplaySaved)));
  }
  if (RaceTimer* timer = RaceTimer::Latest()) {
    subscriptions_.Add(timer->OnStoppageTimeEnd.Subscribe(call(&RaceResultsHud::HandleStoppageTimeEnd)));
    subscriptions_.Add(timer->OnOpponentRaceEnd.Subscribe(call(&RaceResultsHud::HandleOpponentRaceEnd)));
  }
  if (Race* race = Race::Latest()) {
    subscriptions_.Add(race->OnReset.Subscribe(call(&RaceResultsHud::HandleRaceReset)));
  }
  if (RaceUI* ui = raceUI.get()) {
    subscriptions_.Add(ui->OnSurrender.Subscribe(call(&RaceResultsHud::HandleSurrender)));
  }
  // Puts the widgets and the per-race state into the same condition for the first race as a reset
  // does for the second.
  HandleRaceReset();
}

void RaceResultsHud::Update() {
  if (!waitingForOpponent || StoredSettings::IsLocalMode()) return;
  const RaceTimer* timer = RaceTimer::Latest();
  if (!timer) return;
  // Both values are cut to whole seconds before subtracting, so the line steps once a second: with
  // 10 s of stoppage time and 3.7 s on its clock, 10 - 3 leaves 7.
  const int remaining = static_cast<int>(std::trunc(StoppageSeconds())) -
                        static_cast<int>(std::trunc(timer->StoppageTime()));
  // The number may only fall. A value above the last one shown is ignored, and so is a negative
  // one once the time has run out.
  if (remaining < 0 || remaining > shownStoppageSeconds) return;
  shownStoppageSeconds = remaining;
  SetText(waitingForText, "Waiting for " + OpponentName() + " to finish... " + Format("{0}s", remaining));
}

// Needs settings, which Start provides when nobody assigned it earlier.
float RaceResultsHud::StoppageSeconds() const { return settings->stoppageTime; }

float RaceResultsHud::OpponentTime() const {
  const RaceTimer* timer = RaceTimer::Latest();
  const bool finished = timer && timer->replay() && timer->replay()->finished;
  // The fallback places an unfinished opponent at the limit: a playerTime of 61.2 with 10 s of
  // stoppage time gives 71.2, a difference of -10.
  return finished ? DuelSession::Instance().GetCurrentOpponentLapTime()
                  : playerTime + StoppageSeconds();
}

bool RaceResultsHud::OpponentStillRacing() const {
  // Without a run on the clock (none could be played) nobody waits for the opponent: its time
  // is its run's lap time at once.
  const RaceTimer* timer = RaceTimer::Latest();
  return timer && timer->OpponentStillComing();
}

// A negative difference means the player was faster: 60.5 against 62.0 gives -1.5 and "YOU WIN".
// Equality is tested first, within floating-point tolerance. A playerTime of 0, as set when there
// is no race timer, cannot win.
std::string RaceResultsHud::GetOutcomeText(float opponentTime) const {
  const float d = playerTime - opponentTime;
  if (engine::Approximately(d, 0)) return "DRAW";
  if (d < 0 && playerTime > 0) return "YOU WIN";
  return OpponentName() + " WINS";
}

// ----- Appearance

engine::Tween RaceResultsHud::ShowText(engine::Text& text, engine::Color to) {
  // Tweens left over from an earlier showing or fade-out would compete with the new ones for the
  // same text.
  engine::Tweens::Kill(text.gameObject());
  text.gameObject().SetActive(true);
  if (engine::RectTransform* rt = RectOf(text)) {
    // Its place in the layout; the race reset puts the header's texts back there.
    auto [it, added] = homeY_.try_emplace(rt, rt->anchoredPosition().y);
    // try_emplace keeps the position stored the first time, so a text that is shown again in the
    // middle of a slide, or after the header was raised, still ends at its layout place. With a
    // home of 100 and an offset of 40 it starts at 60 and rises to 100.
    const float home = it->second;
    rt->SetAnchoredPositionY(home - timeAnimationOffset);
    engine::Tweens::AnchorPosY(*rt, home, timeAnimationDuration);
  }
  text.SetColor(transparentWhite);
  // The slide and the fade have the same duration, so a callback on the returned fade also marks
  // the end of the slide.
  return engine::Tweens::ColorTo(text, to, timeAnimationDuration);
}

void RaceResultsHud::HideFaded(engine::Text& text) {
  // A text that is already inactive is left alone, which lets callers hide one without knowing
  // whether it was ever shown.
  if (!text.gameObject().activeSelf()) return;
  engine::Tweens::Kill(text.gameObject());
  // The object may be destroyed before the fade ends, so the callback holds a Ref and tests it.
  engine::Ref<engine::GameObject> object(&text.gameObject());
  engine::Tweens::ColorTo(text, transparentWhite, timeAnimationDuration).OnComplete([object] {
    if (object) object->SetActive(false);
  });
}

void RaceResultsHud::Then(const engine::Ref<engine::Text>& text, engine::Color to,
                          std::function<void()> next) {
  // Callers pass lambdas that capture a plain this; the test of self in the wrapper is what keeps
  // them from running on a destroyed component.
  engine::Ref<RaceResultsHud> self(this);
  auto step = [self, next = std::move(next)] {
    if (self) next();
  };
  if (text) {
    ShowText(*text, to).OnComplete(std::move(step));
  } else {
    // A layout without the widget keeps the chain's timing.
    Invoke("ResultStep", timeAnimationDuration, std::move(step));
  }
}

void RaceResultsHud::ShowCanvas() {
  SetActive(canvas, true);
  SetActive(waitingView, true);
}

// Expects player minus opponent, so a negative value means the player is ahead and turns green:
// -1.25 is shown as "-1.25" in green, 1.25 as "+1.25" in red.
void RaceResultsHud::SetDifference(float difference) {
  SetText(differenceText, ToString(difference, kDifferencePattern));
  if (!differenceText) return;
  differenceText->material = engine::Approximately(difference, 0) ? whiteMaterial
                             : difference < 0                    ? greenMaterial
                                                                 : redMaterial;
}

// ----- Race events

void RaceResultsHud::HandleRaceReset() {
  if (StoredSettings::IsLocalMode()) return;
  SetActive(canvas, false);
  for (const engine::Ref<engine::Text>& text :
       {waitingForText, finalResultsInText, outcomeText, differenceLabel, differenceText,
        playerTimeLabel, playerTimeText, opponentTimeLabel, opponentTimeText, newPersonalBest,
        raceNumberText}) {
    SetActive(text, false);
  }
  SetActive(imageDivider, false);
  if (outcomeText) RectOf(*outcomeText)->SetAnchoredPositionY(0);
  if (raceNumberText) RectOf(*raceNumberText)->SetAnchoredPositionY(raceNumberHomeY);
  if (resultsView) resultsView->gameObject().SetActive(false);
  waitingForOpponent = false;
  // Update accepts only falling values, so without this the second race's line would be held at
  // the number where the first race's stopped.
  shownStoppageSeconds = static_cast<int>(std::trunc(StoppageSeconds()));
  stoppageEnded = false;
  differenceFilled = false;
  raceFinishedShown_ = false;
}

void RaceResultsHud::HandleReplaySaved() {
  // Once the stoppage time has ended, HandleStoppageTimeEnd has already dealt with the result; a
  // replay saved after that must not start a second chain.
  if (StoredSettings::IsLocalMode() || stoppageEnded) return;
  const RaceTimer* timer = RaceTimer::Latest();
  const float clock = timer ? timer->currentTime : 0;
  playerTime = clock;
  ShowCanvas();
  const float opponentTime = OpponentTime();
  // With a clock of 61.2 and an opponent time of 63.0 the player waits; with 60.0 the opponent is
  // already through. For an unfinished opponent OpponentTime lies the stoppage time beyond the
  // clock, so a positive stoppage time means waiting.
  waitingForOpponent = clock < opponentTime;
  ShowOutcome(opponentTime);
}

void RaceResultsHud::HandleStoppageTimeEnd() {
  if (StoredSettings::IsLocalMode()) return;
  engine::Log::Info("OnStoppageTimeEnd");
  // Set before anything is shown, so that a replay saved later in this race is ignored by
  // HandleReplaySaved.
  stoppageEnded = true;
  if (waitingForOpponent) {
    // The outcome is already on screen in this case, and only the opponent's time and the
    // difference remain to be filled in.
    FillOpponentTime();
  } else {
    // The player had not finished: the race clock is the player's time.
    const RaceTimer* timer = RaceTimer::Latest();
    playerTime = timer ? timer->currentTime : 0;
    ShowCanvas();
    ShowOutcome(DuelSession::Instance().GetCurrentOpponentLapTime());
  }
  if (waitingForText) HideFaded(*waitingForText);
}

void RaceResultsHud::HandleOpponentRaceEnd() {
  if (StoredSettings::IsLocalMode()) return;
  engine::Log::Info("OnOpponentRaceEnd");
  // If the player is still driving there is no result to complete yet, and the opponent's time is
  // read when the player's chain runs.
  if (waitingForOpponent) FillOpponentTime();
}

void RaceResultsHud::HandleSurrender() {
  if (StoredSettings::IsLocalMode()) return;
  // The canvas is hidden during a race, so it has to be activated along with the results screen.
  SetActive(canvas, true);
  if (resultsView) resultsView->gameObject().SetActive(true);
}

// ----- The result chain

void RaceResultsHud::ShowOutcome(float opponentTime) {
  ShowRaceNumber();
  SetText(outcomeText, GetOutcomeText(opponentTime));
  Then(outcomeText, textColorSemiTransparent, [this] { MoveHeaderUp(); });
  const RaceTimer* timer = RaceTimer::Latest();
  if (timer && timer->opponentInProgress) {
    // With the default values this fires at 1.0 s, after ShowDivider has faded out any earlier
    // waiting line at about 0.6 s. A delay shorter than two animation steps would let ShowDivider
    // hide the line again.
    Invoke("ShowWaitingFor", waitingForDelay, [this] { ShowWaitingFor(); });
  }
}

void RaceResultsHud::ShowRaceNumber() {
  if (!raceNumberText) return;
  SetText(raceNumberText, Format("Race {0}", DuelSession::Instance().IsSecondRace() ? 2 : 1));
  ShowText(*raceNumberText);
}

void RaceResultsHud::ShowWaitingFor() {
  if (!waitingForText) return;
  const RaceTimer* timer = RaceTimer::Latest();
  // Checked again because the opponent may have arrived, or the race may have been wrapped up,
  // during the delay.
  if (!raceFinishedShown_ && timer && timer->OpponentInProgress() && StoredSettings::IsServerMode()) {
    ShowText(*waitingForText);
  } else {
    waitingForText->gameObject().SetActive(false);
  }
}

void RaceResultsHud::MoveHeaderUp() {
  // With the default offset of 40 both header texts move up by 60, which keeps their distance from
  // each other.
  const float rise = 1.5f * timeAnimationOffset;
  if (outcomeText) {
    engine::RectTransform& rt = *RectOf(*outcomeText);
    engine::Tweens::AnchorPosY(rt, rt.anchoredPosition().y + rise, timeAnimationDuration);
  }
  engine::Ref<RaceResultsHud> self(this);
  auto next = [self] {
    if (self) self->ShowDivider();
  };
  // Both moves take equally long, so one callback is enough to continue the chain. It hangs on the
  // race number, and a plain delay replaces it when that widget is absent.
  if (raceNumberText) {
    engine::RectTransform& rt = *RectOf(*raceNumberText);
    engine::Tweens::AnchorPosY(rt, rt.anchoredPosition().y + rise, timeAnimationDuration).OnComplete(next);
  } else {
    Invoke("MoveHeaderUp", timeAnimationDuration, next);
  }
}

void RaceResultsHud::ShowDivider() {
  if (waitingForText) HideFaded(*waitingForText);
  engine::Ref<RaceResultsHud> self(this);
  auto next = [self] {
    if (self) self->ShowPlayerTime();
  };
  if (!imageDivider) {
    Invoke("ShowDivider", timeAnimationDuration, next);
    return;
  }
  imageDivider->gameObject().SetActive(true);
  engine::RectTransform& rt = *RectOf(*imageDivider);
  // The line grows from zero to the width saved in Start. The saved value is needed because this
  // call overwrites the current width.
  rt.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 0);
  engine::Tweens::Width(rt, dividerWidth_, timeAnimationDuration).OnComplete(next);
}

void RaceResultsHud::ShowPlayerTime() {
  // Keeps a second chain from restarting this step while the player's time is still fading in; the
  // flag is released just before the opponent's time follows.
  if (playerTimeAnimating) return;
  playerTimeAnimating = true;
  ShowPersonalBestIfBeaten(playerTime);
  if (playerTimeLabel) ShowText(*playerTimeLabel);
  SetText(playerTimeText, ToString(playerTime, kTimePattern));
  Then(playerTimeText, textColorSemiTransparent, [this] {
    playerTimeAnimating = false;
    ShowOpponentTime();
  });
}

void RaceResultsHud::ShowPersonalBestIfBeaten(float time) {
  DuelSession& session = DuelSession::Instance();
  const float record = session.opponent ? session.opponent->playertrackrecord() : 0;
  const ReplayRecorder* recorder = ReplayRecorder::Latest();
  const bool finished = recorder && recorder->savedReplay && recorder->savedReplay->finished;
  // Only a finished run counts. Against a record of 62.0, a time of 61.2 is a new best and 62.0 is
  // not. A record of 0.2 or less lets any finished run through, and this includes the 0 used when
  // the session has no opponent.
  if (!finished || !((time > 0 && time < record) || record <= 0.2f)) return;
  if (newPersonalBest) ShowText(*newPersonalBest);
  if (session.opponent) {
    // The opponent record is shared read-only: a copy with the new record replaces it, so race
    // 2 compares against race 1's time.
    auto updated = std::make_shared<OpponentDto>(*session.opponent);
    updated->set_playertrackrecord(time);
    session.opponent = std::move(updated);
  }
}

void RaceResultsHud::ShowOpponentTime() {
  // The dashes stay until FillOpponentTime overwrites them, which happens when the opponent
  // arrives or the stoppage time ends.
  SetText(opponentTimeText, OpponentStillRacing()
                                ? std::string(kNoTime)
                                : ToString(DuelSession::Instance().GetCurrentOpponentLapTime(), kTimePattern));
  SetText(opponentTimeLabel, OpponentName());
  if (opponentTimeLabel) ShowText(*opponentTimeLabel);
  Then(opponentTimeText, textColorSemiTransparent, [this] { ShowDifference(); });
}

void RaceResultsHud::ShowDifference() {
  engine::Log::Info("ShowDifference");
  const bool racing = OpponentStillRacing();
  if (racing) {
    SetText(differenceText, kNoTime);
    if (differenceText) differenceText->material = whiteMaterial;
  } else {
    // Tells FillOpponentTime that the final value is already up, so a later event does not write
    // it again.
    differenceFilled = true;
    const float stoppage = StoppageSeconds();
    // Limits the shown difference to the stoppage time: with 10 s, a player time of 75 against 61
    // gives 14 and is shown as +10.00. The stoppage time must not be negative, because std::clamp
    // requires its lower bound not to exceed the upper one.
    SetDifference(std::clamp(playerTime - DuelSession::Instance().GetCurrentOpponentLapTime(), -stoppage, stoppage));
  }
  if (differenceLabel) ShowText(*differenceLabel, textColor);
  if (differenceText) ShowText(*differenceText, textColor);
  // While the opponent is still driving the race is not over for the overlay; FillInDiffTime makes
  // this call later.
  if (!racing) HandleRaceFinished();
}

void RaceResultsHud::FillOpponentTime() {
  if (differenceFilled) return;
  SetText(opponentTimeText, ToString(OpponentTime(), kTimePattern));
  // The difference follows one animation step after the time, in the same order as in the regular
  // chain.
  Invoke("FillInDiffTime", timeAnimationDuration, [this] { FillInDiffTime(); });
}

void RaceResultsHud::FillInDiffTime() {
  engine::Log::Info("FillInDiffTime");
  SetDifference(playerTime - OpponentTime());
  HandleRaceFinished();
}

// ----- Between the races and after the duel

void RaceResultsHud::HandleRaceFinished() {
  // Both ShowDifference and FillInDiffTime can get here in the same race. A second pass would take
  // race 1 for race 2 and end the duel early.
  if (raceFinishedShown_) return;
  raceFinishedShown_ = true;
  engine::Log::Info("RaceFinished");
  if (finalResultsInText) ShowText(*finalResultsInText);
  SetActive(waitingForText, false);
  if (racesFinished == 1) {
    Invoke("HandleDuelFinished", duelFinishedDelay, [this] { HandleDuelFinished(); });
    // With the defaults the final countdown starts at 5 - 2 = 3, matching the 3 s before
    // HandleDuelFinished, while the one to race 2 starts at 5 + 1 = 6.
    countdownSeconds = finalResultsDelay - 2;
    finalCountdown_ = true;
    SetText(finalResultsInText, Format("Final results in... {0}s", countdownSeconds));
  } else {
    racesFinished = 1;
    countdownSeconds = finalResultsDelay + 1;
    finalCountdown_ = false;
    SetText(finalResultsInText, Format("Race 2 in... {0}s", countdownSeconds));
  }
  // The countdown lives in a member, so two running routines would both decrement it and the
  // seconds would pass twice as fast.
  if (countdown_ != 0) StopRoutine(countdown_);
  countdown_ = StartRoutine(CountdownToNextRace());
}

engine::Routine RaceResultsHud::CountdownToNextRace() {
  // Display only: the race controller starts race 2 by itself.
  while (countdownSeconds >= 0) {
    SetText(finalResultsInText, finalCountdown_ ? Format("Final results in... {0}s", countdownSeconds)
                                                : Format("Race 2 starts in... {0}s", countdownSeconds));
    co_await engine::Seconds(1);
    --countdownSeconds;
  }
}

// The calls run by delay, not in the order written. With the defaults the fade starts after 4 - 4
// x 0.3 = 2.8 s, the duel is concluded after 3 s and the results appear after 4 s. A
// resultsViewDelay below 1 or below four animation steps would make one of the delays negative.
void RaceResultsHud::HandleDuelFinished() {
  engine::Log::Info("DuelFinished");
  Invoke("ConcludeDuel", resultsViewDelay - 1, [this] { ConcludeDuel(); });
  Invoke("ShowDuelResults", resultsViewDelay, [this] { ShowDuelResults(); });
  Invoke("FadeOutRaceTexts", resultsViewDelay - 4 * timeAnimationDuration, [this] { FadeOutRaceTexts(); });
}

void RaceResultsHud::ConcludeDuel() {
  DuelSession& session = DuelSession::Instance();
  // Has to come first: the report and the outro check below both read the session's duelResult,
  // and without one no report is sent.
  session.FinishDuel(StoppageSeconds());
  SendMatchCompleted();
  // A drawn duel has no winner's place.
  if (session.duelResult && session.duelResult->outcome != DuelOutcome::Draw) {
    if (Race* race = Race::Latest()) race->MoveToOutroPosition();
  }
  SetActive(darkOverlayImage, true);
}

void RaceResultsHud::FadeOutRaceTexts() {
  for (const engine::Ref<engine::Text>& text : animationTexts) {
    if (text) engine::Tweens::ColorTo(*text, transparentWhite, timeAnimationDuration);
  }
  if (imageDivider) engine::Tweens::ColorTo(*imageDivider, transparentWhite, timeAnimationDuration);
}

void RaceResultsHud::ShowDuelResults() {
  SetActive(darkOverlayImage, false);
  // Only the waiting view is hidden; the canvas itself stays active.
  SetActive(waitingView, false);
  if (resultsView) resultsView->gameObject().SetActive(true);
}

void RaceResultsHud::SendMatchCompleted() {
  if (StoredSettings::IsLocalMode() || !settings->UploadReplays()) {
    engine::Log::Info("Replays won't be uploaded to server");
    return;
  }
  std::string problem;
  // A report that cannot be built is logged with its reason and dropped, and the duel results
  // screen follows regardless.
  const std::optional<MatchCompletedDto> match = BuildMatchCompleted(DuelSession::Instance(), &problem);
  if (!match) {
    engine::Log::Error("The match can't be reported: " + problem);
    return;
  }
  ApiClient::ReportRaceCompleted(*match);
}

// Can run before or after Start: Start creates only missing materials, and this function replaces
// whatever is there. When the file does not exist it returns without touching the materials, which
// leaves them to Start.
void LoadRaceResultsTuning(RaceResultsHud& hud) {
  const std::filesystem::path file = engine::TuningFolder() / "RaceResultsHud.json";
  if (!std::filesystem::exists(file)) return;
  const nlohmann::json json = engine::LoadTuningJson(file);
  const engine::TuningReader r(json, file.string());
  r.Optional("timeAnimationOffset", hud.timeAnimationOffset);
  r.Optional("timeAnimationDuration", hud.timeAnimationDuration);
  r.Optional("resultsViewDelay", hud.resultsViewDelay);
  r.Optional("finalResultsDelay", hud.finalResultsDelay);
  r.Optional("duelFinishedDelay", hud.duelFinishedDelay);
  r.Optional("waitingForDelay", hud.waitingForDelay);
  engine::OptionalColor(r, "textColor", hud.textColor);
  engine::OptionalColor(r, "textColorSemiTransparent", hud.textColorSemiTransparent);
  // The difference value's font materials, by the colour of their face.
  engine::Color white = engine::Color::white, green = engine::Color::green, red = engine::Color::red;
  engine::OptionalColor(r, "whiteMaterial", white);
  engine::OptionalColor(r, "greenMaterial", green);
  engine::OptionalColor(r, "redMaterial", red);
  hud.whiteMaterial = TextFaceMaterial("DifferenceEven", white);
  hud.greenMaterial = TextFaceMaterial("DifferenceAhead", green);
  hud.redMaterial = TextFaceMaterial("DifferenceBehind", red);
}

}  // namespace kolvex
