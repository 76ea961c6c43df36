/*
 * Awake completes the text to share, and the two button methods pass it to the share service or
 * open the donation link.
 */
#include "frontend/sharean.h"

#include "platform/services/services.h"

namespace bv {

void Sharean::Describe(Fields<Sharean>& f) {
  f.Field("subject", &Sharean::subject)
      .Field("body", &Sharean::body)
      .Method("shareText", &Sharean::shareText)
      .Method("donateyuk", &Sharean::donateyuk);
}

void Sharean::Awake() {
  // Text set in data wins; only an empty body is built from the default.
  if (body.empty()) body = kShareText + Services::Of(engine()).settings().links.store;
}

void Sharean::shareText() { Services::Of(engine()).share().ShareText(subject, body); }

void Sharean::donateyuk() {
  Services& s = Services::Of(engine());
  s.urls().OpenUrl(s.settings().links.donate);
}

}  // namespace bv
