// What an attempt used and what that cost, as the records keep them, and
// money as people read it.
#pragma once

#include <QString>

namespace lumitrel {

struct Price {
  double amount = 0;
  QString currency;
};

// What one attempt used, as the service reported it.
struct Usage {
  qint64 images = 0;
  qint64 video_tokens = 0;
  qint64 reference_images = 0;  // billed per reference image by some models
  qint64 web_searches = 0;      // searches the "web_search" tool made
  bool empty() const {
    return images == 0 && video_tokens == 0 && reference_images == 0 && web_searches == 0;
  }
};

// "0.12 USD" with as many decimals as a cent of a cent needs.
QString format_money(double amount, const QString& currency);

}  // namespace lumitrel
