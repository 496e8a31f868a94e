#pragma once

// The kinds of elementary stream a source keeps apart. The values index the
// per-kind arrays and are what the per-kind calls take as an int.
namespace ZTMediaKind {
constexpr int Video = 0;
constexpr int Audio = 1;
constexpr int Subtitle = 2;
constexpr int Count = 3;
}
