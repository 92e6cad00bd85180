#pragma once

// The session viewer draws the editor chats' weekly timeline.
#include "plugins/editor-chats/WeeklyTimeline.h"

namespace sorvi::codingagentsfeature {

using editorchats::kWeeklyBins;
using editorchats::WeeklyBar;
using editorchats::weeklyBar;
using editorchats::weeklyBarInset;
using editorchats::WeeklyBin;
using editorchats::weeklyBinIndex;
using editorchats::WeeklyBins;
using editorchats::weeklyBinWidth;
using editorchats::weeklyDaysX;
using editorchats::weeklyScale;

}  // namespace sorvi::codingagentsfeature
