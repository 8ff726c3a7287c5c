// The canvas's text editing: the field the text tool opens, and the mark
// its text becomes.
#include <string>
#include <utility>

#include "platform/unicode_text.h"
#include "screenshot/canvas.h"

namespace vorn::app {

void ScreenshotCanvasView::beginTextEditing(platform::Point point) {
  // Opening a new field first commits the one already open. At most one field exists at a time,
  // and the earlier text becomes a mark before the new point is used.
  if (textField_) commitTextEditing(textField_);

  platform::TextFieldStyle style;
  style.frame = platform::Rect(point, kTextFieldSize);
  style.fontSize = kTextFontSize;
  style.fontWeight = platform::TextFieldFontWeight::semibold;
  style.textColor = state_->color().platformColor();
  style.placeholder = kTextPlaceholder;

  // The callbacks name their field, which exists only once shown.
  auto sender = std::make_shared<const platform::OverlayTextField*>(nullptr);
  // The field's callbacks hold the view only weakly. A field that outlives the view calls nothing.
  std::weak_ptr<ScreenshotCanvasView> weak = weak_from_this();
  platform::TextFieldCallbacks callbacks;
  callbacks.action = [weak, sender] {
    if (auto self = weak.lock()) self->textFieldAction(*sender);
  };
  callbacks.didEndEditing = [weak, sender] {
    if (auto self = weak.lock()) self->controlTextDidEndEditing(*sender);
  };
  callbacks.doCommand = [weak](platform::TextFieldCommand command) {
    auto self = weak.lock();
    // Returns false once the view is gone, leaving the command to the field.
    return self && self->doCommand(command);
  };
  auto field = services_.overlayUi->showTextField(viewKey(), style, std::move(callbacks));
  *sender = field.get();

  textEditOrigin_ = point;
  textField_ = field;
  state_->isEditingText.set(true);
  crosshairView_.setHidden(true);
  field->becomeFirstResponder();
}

void ScreenshotCanvasView::commitTextEditing(const std::shared_ptr<platform::OverlayTextField>& field) {
  // Ignores a field that is not the one currently open, so a second commit of the same field does
  // nothing.
  if (!field || field != textField_) return;
  const auto self = shared_from_this();
  // textField_ is cleared before remove(). An end-editing callback fired during removal then finds
  // no field and cannot commit twice.
  const auto closing = std::exchange(textField_, nullptr);
  const std::string text(platform::text::trimWhitespaceAndLineBreaks(closing->text()));
  closing->remove();
  state_->isEditingText.set(false);

  // A mark is made only when the trimmed text is not empty and the point where the field opened
  // lies inside the current selection. Otherwise the text is dropped.
  if (!text.empty() && selection_ && selection_->rect.contains(textEditOrigin_)) {
    ScreenshotAnnotation annotation = newAnnotation(ScreenshotTool::text, textEditOrigin_);
    annotation.text = text;
    document_.add(std::move(annotation));
    state_->canUndo.set(document_.canUndo());
  }
  makeFirstResponder();
  redraw();
}

void ScreenshotCanvasView::cancelTextEditing() {
  if (!textField_) return;
  const auto self = shared_from_this();
  // Discards the field's text without making a mark.
  std::exchange(textField_, nullptr)->remove();
  state_->isEditingText.set(false);
  makeFirstResponder();
  redraw();
}

void ScreenshotCanvasView::textFieldAction(const platform::OverlayTextField* field) {
  // A field action, such as the one fired by Return, commits only when it comes from the open
  // field.
  if (field && field == textField_.get()) commitTextEditing(textField_);
}

void ScreenshotCanvasView::controlTextDidEndEditing(const platform::OverlayTextField*) {
  if (textField_) commitTextEditing(textField_);
}

bool ScreenshotCanvasView::doCommand(platform::TextFieldCommand command) {
  // Only cancel is taken. Every other command returns false, so the field keeps its own handling.
  if (command != platform::TextFieldCommand::cancel) return false;
  cancelTextEditing();
  return true;
}

}  // namespace vorn::app
