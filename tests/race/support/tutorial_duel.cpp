/*
 * Logs in and starts the tutorial duel against a backend, one request after another. Each awaited
 * request fills either a result or an error, and the pump steps frames until one of them is there.
 * The first failure ends the function with a text that says which step it was. Call
 * LogInForTutorial first, since it puts the user into the session that the duel then uses.
 */
#include "tests/race/support/tutorial_duel.h"

#include <memory>
#include <optional>

#include "backend/api_client.h"
#include "core/tracks.h"
#include "engine/scene.h"
#include "kolvex.pb.h"
#include "race/duel_session.h"
#include "race/track_loading.h"

namespace kolvex_test {

using namespace kolvex;

std::string LogInForTutorial(const Pump& pump) {
  std::optional<UserDto> user;
  std::optional<std::string> error;
  ApiClient::Login([&](const UserDto& u) { user = u; }, [&](const std::string& e) { error = e; });
  // Waiting for either outcome lets a refused login return at once instead of using up the pump's
  // patience.
  if (!pump([&] { return user || error; })) return "no answer to the login";
  if (error) return "login: " + *error;
  DuelSession::Instance().SetUser(std::make_shared<const UserDto>(*user));
  return {};
}

std::string StartTutorialDuel(const Pump& pump) {
  DuelSession& session = DuelSession::Instance();
  session.playerLeads = false;
  std::optional<OpponentDto> opponent;
  std::optional<std::string> error;
  ApiClient::GetOpponent("1", [&](const OpponentDto& o) { opponent = o; }, [&](const std::string& e) { error = e; });
  if (!pump([&] { return opponent || error; })) return "no answer to the opponent request";
  if (error) return "tutorial opponent: " + *error;
  session.ResetDuel();
  // The opponent and the track record are stored after the reset, so they belong to the fresh
  // duel.
  session.opponent = std::make_shared<const OpponentDto>(*opponent);
  session.trackRecord = opponent->playertrackrecord();
  MatchStartedDto started;
  started.set_opponentleadreplayid(opponent->leadreplay());
  started.set_opponentchasereplayid(opponent->tailreplay());
  started.set_tourid("1");
  // This report is not waited for; the download starts right behind it.
  ApiClient::ReportRaceStarted(started);
  bool downloaded = false;
  ApiClient::DownloadReplays(
      opponent->leadreplay(), opponent->tailreplay(), opponent->playerbestreplay(),
      [&](std::shared_ptr<const ReplayDto>) { downloaded = true; }, [&](const std::string& e) { error = e; });
  if (!pump([&] { return downloaded || error; })) return "no answer to the run download";
  if (error) return "tutorial runs: " + *error;
  // The callback merely signals the end of the download, and the runs are read from the session.
  // Both the lead and the tail run are required; the player's best run is not checked.
  const std::shared_ptr<const ReplayDto> lead = session.opponentLeadReplayDto();
  if (!lead || !session.opponentTailReplayDto()) return "fewer than two runs";
  const Tracks::Track* track = Tracks::Get().Find(lead->trackid());
  if (!track || !track->hasScene()) return "no track scene for " + lead->trackid();
  // Set before the load, so the key is in place when the track scene is built.
  TrackLoading::activeTrackSceneNumber = lead->trackid();
  engine::SceneManager::LoadScene(track->scene.scenePath);
  return {};
}

}  // namespace kolvex_test
