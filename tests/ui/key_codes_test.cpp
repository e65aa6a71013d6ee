/*
 * Checks the two translations a key passes through. VirtualKeyFromQt turns a Qt key and a keypad
 * flag into a virtual-key number, and DvrKeyForVirtualKey turns that number into a recorder code.
 * The keypad flag changes the result for the same Qt key: Key_0 gives 48, or 96 on the keypad. An
 * unknown key gives 0 in the first step and -1 in the second.
 */
#include "ui/key_codes.h"

#include <gtest/gtest.h>

#include <Qt>

namespace orvane::ui {
namespace {

TEST(KeyCodes, QtKeysBecomeVirtualKeys) {
  const struct {
    int qt;
    bool keypad;
    int vk;
  } cases[] = {
      {Qt::Key_A, false, 65},      {Qt::Key_Z, false, 90},        {Qt::Key_0, false, 48},     {Qt::Key_9, false, 57},
      {Qt::Key_1, true, 97},       {Qt::Key_0, true, 96},         {Qt::Key_9, true, 105},     {Qt::Key_F1, false, 112},
      {Qt::Key_F5, false, 116},    {Qt::Key_Left, false, 37},     {Qt::Key_Down, false, 40},  {Qt::Key_Return, false, 13},
      {Qt::Key_Enter, true, 13},   {Qt::Key_Escape, false, 27},   {Qt::Key_Backspace, false, 8}, {Qt::Key_Delete, false, 46},
      {Qt::Key_Asterisk, true, 106}, {Qt::Key_Plus, true, 107},   {Qt::Key_Home, true, 36},   {Qt::Key_Exclam, false, 49},
      {Qt::Key_VolumeUp, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromQt(c.qt, c.keypad), c.vk) << std::hex << c.qt;
}

TEST(KeyCodes, VirtualKeysTranslateToRecorderCodes) {
  const struct {
    int vk, dvr;
  } cases[] = {
      {8, 7},    {37, 7},    {13, 15},   {34, 15},   {27, 12},   {35, 12},  {33, 6},   {36, 8},  {38, 13}, {39, 10},
      {40, 14},  {45, 11},   {46, 5},    {112, 136}, {113, 137}, {114, 138}, {115, 135},
      {97, 65},  {105, 73},  {116, 84},  {122, 90},  {65, 65},   {90, 90},  {48, 48},  {57, 57}, {42, 42}, {43, 43},
      {47, 47},  {96, -1},   {106, 74},  {123, -1},  {16, -1},   {32, -1},  {0, -1},   {186, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(DvrKeyForVirtualKey(c.vk), c.dvr) << c.vk;
}

}  // namespace
}  // namespace orvane::ui
