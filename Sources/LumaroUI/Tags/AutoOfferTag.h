#pragma once

#include "LumaroCore/Records/Route.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Tags/CornerCard.h"

namespace lumaro {

class FooterButton;

// The offer to let a proven route move its files on its own: "READY", the route, the question, and
// "Not Now" / "Run Automatically", which answer the model. The card goes when the model clears the
// offer.
class AutoOfferTag final : public CornerCard {
    Q_OBJECT

public:
    static constexpr int cardWidth = 360;

    AutoOfferTag(AppModel& model, const Route& route, const Appearance& appearance,
                 QWidget* parent = nullptr);

    void setRoute(const Route& route);
    [[nodiscard]] const Route& route() const { return route_; }
    void setAppearance(const Appearance& appearance) override;

    [[nodiscard]] QString header() const;
    [[nodiscard]] QString shownHeader() const { return shownHeader_; }
    [[nodiscard]] QString question() const;
    [[nodiscard]] FooterButton* notNowButton() const { return notNow_; }
    [[nodiscard]] FooterButton* runButton() const { return run_; }

    [[nodiscard]] QSize contentSize() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout() override;
    [[nodiscard]] int questionHeight() const;

    AppModel& model_;
    Route route_;
    QString shownHeader_;
    FooterButton* notNow_ = nullptr;
    FooterButton* run_ = nullptr;
};

} // namespace lumaro
