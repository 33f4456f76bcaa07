// What the last render says of itself: which renderer took the song, and the
// fast one's plan, as numbers and as text.
#include <cstdio>

#include "render.h"
#include "synth.h"

// Keeps the one record of how the last render ran and turns such a record into text. The plain
// renderer overwrites it through syn_plan_plain, the fast one fills it in once its workers have
// joined. synth_plan_text reads only the plan it is handed, giving a head line and then a line for
// each lane.
SynthPlan synth_last_plan{};

void syn_plan_plain(const char* because) {
  // Starting from an empty plan drops the lanes and counts of an earlier fast render.
  synth_last_plan = SynthPlan{};
  synth_last_plan.plain_because = because;
  synth_last_plan.threads_asked = synth_last_plan.threads = 1;
}

namespace {

std::string lane_line(int l, const SynthPlanLane& lane) {
  char line[200];
  int n = 0;
  // step_to is one past the last step: 3 and 7 print as steps 3 to 6.
  if (lane.kind == SYNTH_LANE_DRAWS) n = std::snprintf(line, sizeof line, "lane %d: draws, the noise instruments' leads", l);
  else
    n = std::snprintf(line, sizeof line, "lane %d: %s %d, steps %d to %d", l,
                      lane.kind == SYNTH_LANE_GLOBAL ? "global chain" : "instrument", lane.chain, lane.step_from,
                      lane.step_to - 1);
  std::string text(line, static_cast<size_t>(n));
  if (lane.twin) text += ", its lead taken over from another instrument";
  if (lane.hand_in >= 0) text += ", takes over at cut " + std::to_string(lane.hand_in);
  if (lane.hand_outs == 1) text += ", hands over at cut " + std::to_string(lane.hand_out);
  // The cuts are consecutive, so 3 of them from cut 2 print as 2 to 4.
  if (lane.hand_outs > 1)
    text += ", hands over at cuts " + std::to_string(lane.hand_out) + " to " + std::to_string(lane.hand_out + lane.hand_outs - 1);
  if (lane.records > 0) text += ", " + std::to_string(lane.records) + " records";
  std::snprintf(line, sizeof line, ", cost %.1f\n", lane.cost);
  return text + line;
}

}  // namespace

std::string synth_plan_text(const SynthPlan& plan) {
  if (!plan.fast) return std::string("renderer: plain (") + (plan.plain_because ? plan.plain_because : "no render yet") + ")\n";
  char head[200];
  std::snprintf(head, sizeof head,
                "renderer: fast, %d threads (%d asked), %d lanes, %d cuts, %d twins, %d noise instruments, %d records\n",
                plan.threads, plan.threads_asked, plan.lanes, plan.cuts, plan.twins, plan.noise, plan.records);
  std::string text = head;
  // The second bound keeps the index inside the lane array whatever count the plan carries.
  for (int l = 0; l < plan.lanes && l < SYNTH_PLAN_LANES; ++l) text += lane_line(l, plan.lane[l]);
  return text;
}
