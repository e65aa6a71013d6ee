// The vector icons of the skin. Each draws in a square box in one colour; the shapes are the
// ones people know from media players (triangle = play, bars = pause, square = stop, ...).
#pragma once

#include "skin_painter.h"

namespace skinart::icons {

void Play(QPainter&, const QRectF&, const QColor&, State);
void PlayReverse(QPainter&, const QRectF&, const QColor&, State);
void Pause(QPainter&, const QRectF&, const QColor&, State);
void Stop(QPainter&, const QRectF&, const QColor&, State);
void Record(QPainter&, const QRectF&, const QColor&, State);
void FastForward(QPainter&, const QRectF&, const QColor&, State);
void FastRewind(QPainter&, const QRectF&, const QColor&, State);
void NextFrame(QPainter&, const QRectF&, const QColor&, State);
void PreviousFrame(QPainter&, const QRectF&, const QColor&, State);
void Camera(QPainter&, const QRectF&, const QColor&, State);
void Folder(QPainter&, const QRectF&, const QColor&, State);
void Grid(QPainter&, const QRectF&, const QColor&, int cells);
void Plug(QPainter&, const QRectF&, const QColor&, State);
void Unplug(QPainter&, const QRectF&, const QColor&, State);
void Channel(QPainter&, const QRectF&, const QColor&, const QString& digit);
void Menu(QPainter&, const QRectF&, const QColor&, State);
void ChevronUp(QPainter&, const QRectF&, const QColor&, State);
void ChevronDown(QPainter&, const QRectF&, const QColor&, State);
void Select(QPainter&, const QRectF&, const QColor&, State);
void Speaker(QPainter&, const QRectF&, const QColor&, bool muted);
void Search(QPainter&, const QRectF&, const QColor&, State);
void Link(QPainter&, const QRectF&, const QColor&, bool joined);
void Minimise(QPainter&, const QRectF&, const QColor&, State);
void Close(QPainter&, const QRectF&, const QColor&, State);

}  // namespace skinart::icons
