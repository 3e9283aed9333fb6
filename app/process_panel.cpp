/*
 * Creates the controls that follow a running clone and turns the run's root step into their texts.
 * Everything starts hidden: four caption and value pairs in a column, a bar with a status line
 * above it, and the Cancel button. UpdateTexts fills the captions from the message table, while
 * ShowFigures computes the values from the step and the caller's tick count. ShowFigures leaves a
 * time of zero or a byte pair without a total unwritten, so older text stays until Reset blanks
 * it.
 */
#include "app/process_panel.h"

#include <string>

#include "base/format.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "app/disk_cell.h"
#include "ui/widgets/control_factory.h"
#include "ui/forms/form.h"

namespace {
const os::Color kWhite = os::Rgb(0xFF, 0xFF, 0xFF);

// Widens byte by byte. The cast to unsigned char keeps bytes from 0x80 up at U+0080 to U+00FF
// where char is signed; null gives an empty string.
std::u16string Wide(const char* text) {
  std::u16string out;
  for (const char* p = text; p && *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

// Makes one line of the left column. Auto-size is off so that the fixed 157 pixel width holds,
// which right alignment of the values needs.
template <class Label>
Label* Figure(ui::TForm* owner, int top, bool value) {
  auto* l = new Label(owner);
  l->SetTransparent(true);
  l->SetAutoSize(false);
  l->SetFontColor(kWhite);
  l->SetBounds(8, top, 157, 16);
  if (value) {
    l->SetAlignment(ui::Alignment::kRight);
    l->SetCaption(u" ");
  }
  l->SetParent(owner);
  l->SetVisible(false);
  return l;
}

void SetCaptionText(TclUniLabel* label, std::int32_t number) {
  if (const char16_t* t = GetMessageText(number)) label->SetCaption(t);
}
}  // namespace

// The column reads total, elapsed, read, write from top 329 down, in steps of 40, with each value
// 20 pixels below its caption.
clMainProcessPanel::clMainProcessPanel(ui::TForm* owner, int separatorLeft, int separatorTop, int separatorWidth)
    : readCaption(Figure<TclUniLabel>(owner, 409, false)),
      readValue(Figure<TclLabel>(owner, 429, true)),
      writeCaption(Figure<TclUniLabel>(owner, 449, false)),
      writeValue(Figure<TclLabel>(owner, 469, true)),
      totalCaption(Figure<TclUniLabel>(owner, 329, false)),
      totalValue(Figure<TclLabel>(owner, 349, true)),
      elapsedCaption(Figure<TclUniLabel>(owner, 369, false)),
      elapsedValue(Figure<TclLabel>(owner, 389, true)),
      cancelButton(CreatePageButton(owner)),
      overallBar(new TclStdProgress(owner)),
      statusLine(new TclUniLabel(owner)) {
  overallBar->SetParent(owner);
  overallBar->SetForeColor(kBarColor);
  overallBar->SetBackColor(kBarBackColor);
  overallBar->SetBorderStyle(ui::BorderStyle::kNone);
  ui::TFont f = overallBar->GetFont();
  f.color = kWhite;
  overallBar->SetFont(f);
  overallBar->SetLeft(separatorLeft);
  overallBar->SetTop(separatorTop - 32);
  overallBar->SetWidth(separatorWidth);
  overallBar->SetHeight(24);
  overallBar->SetAnchors(ui::akLeft | ui::akRight | ui::akBottom);
  statusLine->SetParent(owner);
  statusLine->SetTransparent(true);
  statusLine->SetAutoSize(false);
  statusLine->SetFontColor(kWhite);
  // Sits 8 pixels above the bar: with the separator at 500 the line covers 446 to 460 and the bar
  // starts at 468.
  statusLine->SetBounds(separatorLeft, separatorTop - 32 - 8 - 14, separatorWidth, 14);
  statusLine->SetAnchors(ui::akLeft | ui::akRight | ui::akBottom);
  // The button can be null, so each later use tests it as well.
  if (cancelButton) {
    cancelButton->SetLeft(owner->ClientWidth() - cancelButton->GetWidth() - 16);
    cancelButton->SetTop(separatorTop + 12);
    cancelButton->SetAnchors(ui::akRight | ui::akBottom);
  }
  SetVisible(false);
}

void clMainProcessPanel::SetVisible(bool value) {
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (ui::TControl* c : {static_cast<ui::TControl*>(readCaption), static_cast<ui::TControl*>(readValue),
                          static_cast<ui::TControl*>(writeCaption), static_cast<ui::TControl*>(writeValue),
                          static_cast<ui::TControl*>(totalCaption), static_cast<ui::TControl*>(totalValue),
                          static_cast<ui::TControl*>(elapsedCaption), static_cast<ui::TControl*>(elapsedValue),
                          static_cast<ui::TControl*>(overallBar), static_cast<ui::TControl*>(statusLine)})
    c->SetVisible(value);
  if (cancelButton) cancelButton->SetVisible(value);
}

void clMainProcessPanel::Reset() {
  overallBar->SetPosition(0);
  for (TclLabel* v : {readValue, writeValue, totalValue, elapsedValue}) v->SetCaption(u" ");
  statusLine->SetCaption(u"");
}

void clMainProcessPanel::UpdateTexts() {
  // The captions keep fonts of their own, which the main form's charset does not reach.
  for (TclUniLabel* l : {readCaption, writeCaption, totalCaption, elapsedCaption, statusLine})
    if (l) l->SetFontCharset(GetLanguageCharset());
  SetCaptionText(readCaption, msg::kRead);
  SetCaptionText(writeCaption, msg::kWrite);
  SetCaptionText(totalCaption, msg::kTotalTime);
  SetCaptionText(elapsedCaption, msg::kElapsed);
  if (!cancelButton) return;
  cancelButton->SetFontCharset(GetLanguageCharset());
  if (const char16_t* t = GetMessageText(msg::kCancel)) cancelButton->SetCaption(t);
}

// Estimates the whole duration from the share done so far. The caller passes now from the same
// tick clock as startTick; the unsigned difference stays right when that counter wraps once.
void clMainProcessPanel::ShowFigures(const clStep& overall, std::uint32_t now) {
  const float percent = Percent(&overall);
  overallBar->SetPosition(percent);
  const std::uint32_t ms = now - overall.startTick;
  const float elapsed = static_cast<float>(ms) / 1000.0f;
  float total = 0;
  // At 25 percent after 30000 ms the total is 30000 / 25 * 0.1 = 120 seconds, the 0.1 joining
  // percent to fraction and milliseconds to seconds. At 0 percent there is nothing to divide by,
  // so the total stays 0 and its label is left alone.
  if (percent >= 100)
    total = elapsed;
  else if (percent > 0)
    total = static_cast<float>(ms) / percent * 0.1f;
  if (total != 0) totalValue->SetCaption(u" " + Wide(FormatDuration(total)));
  if (elapsed != 0) elapsedValue->SetCaption(u" " + Wide(FormatDuration(elapsed)));
  // A step without a read or write total hides that pair, even after SetVisible(true) has shown
  // it.
  const bool reads = overall.readTotal != 0, writes = overall.writeTotal != 0;
  readCaption->SetVisible(reads);
  readValue->SetVisible(reads);
  if (reads) readValue->SetCaption(u" " + Wide(FormatSizePair(overall.readDone, overall.readTotal)) + u" Bytes");
  writeCaption->SetVisible(writes);
  writeValue->SetVisible(writes);
  if (writes) writeValue->SetCaption(u" " + Wide(FormatSizePair(overall.writeDone, overall.writeTotal)) + u" Bytes");
}
