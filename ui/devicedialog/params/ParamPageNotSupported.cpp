/*
 * Shows only the form's text: Refresh does nothing and GetAndCtrl refuses every send.
 */
#include "ui/devicedialog/params/ParamPageNotSupported.h"

#include "ui_ParamPageNotSupported.h"

namespace quorix {

ParamPageNotSupported::ParamPageNotSupported(ParamPageContext& ctx, QWidget* parent)
    : ParamPage(ParamTab::NotSupported, ctx, parent), ui_(std::make_unique<Ui::ParamPageNotSupported>()) {
    // The name is kept across setupUi because ParamPages finds this page's sheet by it.
    const QString name = objectName();
    ui_->setupUi(this);
    setObjectName(name);
}

ParamPageNotSupported::~ParamPageNotSupported() = default;

void ParamPageNotSupported::Refresh(int /*deviceIndex*/, int /*par*/) {}

bool ParamPageNotSupported::GetAndCtrl(bool /*formatNew*/) {
    return false;
}

}  // namespace quorix
