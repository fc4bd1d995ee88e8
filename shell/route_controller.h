// Navigation between screens: route keys mapped to frame classes, frames created on first use and
// kept, parameters handed over as a JSON object, transitions, a history for going back, and the
// relay of the window's key and virtual-keyboard events to the frame in front.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/json.h"
#include "shell/frame_pai.h"
#include "shell/frame_registry.h"
#include "shell/keys.h"

class QPropertyAnimation;
class QTimer;

namespace quenbal::shell {

class TFormPai;

// The update screen's route: while it is up, other screens wait (TFormPai::AtualizandoSistema).
inline constexpr const char* kRotaAtualizacao = "ABERTURA/ATUALIZACAO";

enum TREffectType { etNone = 0, etRightToLeft = 1, etBottomToTop = 2, etCenterToSides = 3 };

// A calendar date without its time, so AddPair writes only dd/mm/yyyy.
struct TDate {
    DateTime value;
};

// The parameters of one screen opening: a JSON object built by chained AddPair calls. Added pairs
// are appended; a key added twice appears twice.
class IRouteParams {
  public:
    virtual ~IRouteParams() = default;
    // Replaces the object; the bag owns `value` from then on.
    virtual std::shared_ptr<IRouteParams> SetObj(json::Value value) = 0;
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, const std::string& value) = 0;
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, const char* value) = 0;
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, const QString& value) = 0;
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, int value) = 0;
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, std::int64_t value) = 0;
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, double value) = 0;
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, bool value) = 0;
    // dd/mm/yyyy
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, TDate value) = 0;
    // dd/mm/yyyy hh:mm:ss, only the date at midnight
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, const DateTime& value) = 0;
    // A deep copy; nothing when `value` is null. The caller keeps its own value.
    virtual std::shared_ptr<IRouteParams> AddPair(const std::string& key, const json::Value* value) = 0;
    virtual const json::Value& getObj() const = 0;
};

class TRouteParams : public IRouteParams, public std::enable_shared_from_this<TRouteParams> {
  public:
    static std::shared_ptr<IRouteParams> New();

    std::shared_ptr<IRouteParams> SetObj(json::Value value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, const std::string& value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, const char* value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, const QString& value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, int value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, std::int64_t value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, double value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, bool value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, TDate value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, const DateTime& value) override;
    std::shared_ptr<IRouteParams> AddPair(const std::string& key, const json::Value* value) override;
    const json::Value& getObj() const override { return FObj; }

  private:
    TRouteParams() = default;
    std::shared_ptr<IRouteParams> Self();
    json::Value FObj = json::Value::Object();
};

// One registered route.
class IRouteObject {
  public:
    virtual ~IRouteObject() = default;
    virtual std::shared_ptr<IRouteObject> setMainForm(bool value) = 0;
    virtual bool getMainForm() const = 0;
    // An empty alias stores the key as alias.
    virtual std::shared_ptr<IRouteObject> setRoute(const std::string& route,
                                                   const std::string& alias = {}) = 0;
    virtual std::string getRoute() const = 0;
    virtual std::string getAlias() const = 0;
    virtual std::shared_ptr<IRouteObject> setClassType(TFrameClass value) = 0;
    virtual const TFrameClass& getClassType() const = 0;
    virtual std::shared_ptr<IRouteObject> setReference(QWidget* value) = 0;
    virtual QWidget* getReference() const = 0;
    virtual std::shared_ptr<IRouteObject> setOwner(QWidget* value) = 0;
    virtual QWidget* getOwner() const = 0;
};

class TRouteObject : public IRouteObject, public std::enable_shared_from_this<TRouteObject> {
  public:
    static std::shared_ptr<IRouteObject> New();

    std::shared_ptr<IRouteObject> setMainForm(bool value) override;
    bool getMainForm() const override { return FMainForm; }
    std::shared_ptr<IRouteObject> setRoute(const std::string& route, const std::string& alias = {}) override;
    std::string getRoute() const override { return FRoute; }
    std::string getAlias() const override { return FAlias; }
    std::shared_ptr<IRouteObject> setClassType(TFrameClass value) override;
    const TFrameClass& getClassType() const override { return FClassType; }
    std::shared_ptr<IRouteObject> setReference(QWidget* value) override;
    QWidget* getReference() const override { return FReference.data(); }
    std::shared_ptr<IRouteObject> setOwner(QWidget* value) override;
    QWidget* getOwner() const override { return FOwner.data(); }

  private:
    TRouteObject() = default;
    bool FMainForm = false;
    std::string FRoute;
    std::string FAlias;
    QPointer<QWidget> FReference;
    TFrameClass FClassType;
    QPointer<QWidget> FOwner;
};

// Relays the window's key-up and virtual-keyboard events to the frame in front. The window's own
// handlers are kept and run first.
class TMainForm : public QObject {
    Q_OBJECT
  public:
    // Takes the active window when it is one of ours.
    explicit TMainForm(QObject* parent = nullptr);
    ~TMainForm() override;

    TFormPai* MainForm() const { return FMainForm.data(); }
    // Gives the previous window its own handlers back, then installs the relay on `window`.
    void setMainForm(TFormPai* window);

    TKeyEvent onFrameKeyUp;
    TVirtualKeyboardEvent onFrameVirtualKeyboardShown;
    TVirtualKeyboardEvent onFrameVirtualKeyboardHidden;

    // The relay's handlers, as installed on the window.
    void KeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift);
    void VirtualKeyboardShown(QObject* sender, bool visible, const QRect& bounds);
    void VirtualKeyboardHidden(QObject* sender, bool visible, const QRect& bounds);

  private:
    void Restore();

    QPointer<TFormPai> FMainForm;
    TKeyEvent FOldOnKeyUp;
    TVirtualKeyboardEvent FOldVirtualKeyboardShown;
    TVirtualKeyboardEvent FOldVirtualKeyboardHidden;
};

// A second Open (or a Back or Clear) that arrives while a transition is still running first
// completes that transition at once: its animation jumps to the end and its finish step runs, so
// the frame it brought becomes the active route and enters the history. Then the new request is
// handled against that state. Requests are thus applied in the order they were made, and opening
// the same key twice in quick succession shows that screen once instead of leaving the window
// empty.
class TRouteControl : public QObject {
    Q_OBJECT
  public:
    // `owner` is the layout the frames are placed in.
    explicit TRouteControl(QWidget* owner);
    ~TRouteControl() override;

    // Appends a route; a missing route is ignored.
    void Add(const std::shared_ptr<IRouteObject>& route);
    void Open(const std::string& route, const std::shared_ptr<IRouteParams>& params = nullptr,
              TREffectType effectType = etNone);
    // Always false.
    bool Back(const std::string& route = {}, const std::shared_ptr<IRouteParams>& params = nullptr);
    void Clear(const std::string& route, const std::shared_ptr<IRouteParams>& params = nullptr,
               bool forceClose = false);

    // The route in front, or none.
    std::shared_ptr<IRouteObject> ActiveFrame() const { return FActive; }
    const std::vector<std::shared_ptr<IRouteObject>>& Routes() const { return FList; }
    const std::vector<std::shared_ptr<IRouteObject>>& History() const { return FListBack; }
    QWidget* Owner() const { return FOwner.data(); }
    TMainForm* MainForm() const { return FMainForm; }

    // True from an Open until its finish step has run.
    bool TransitionRunning() const;
    // Runs the pending finish step now (nothing when none is pending).
    void FinishTransition();

    static constexpr int kAnimationMs = 400;
    static constexpr int kFinishDelayMs = 450;

  private:
    struct Pending {
        std::shared_ptr<IRouteObject> route;
        QPointer<QWidget> frame;
        QPointer<QPropertyAnimation> animation;
        bool events = false;
    };

    void Finish();
    void TakeOut(QWidget* frame);
    void Forget(const std::shared_ptr<IRouteObject>& route);
    void RelayTo(QWidget* frame);
    static void RunExit(QWidget* frame);
    static void PassParams(QWidget* frame, const std::shared_ptr<IRouteParams>& params);
    std::shared_ptr<IRouteObject> Find(const std::string& key) const;

    std::vector<std::shared_ptr<IRouteObject>> FList;
    std::vector<std::shared_ptr<IRouteObject>> FListBack;
    std::shared_ptr<IRouteObject> FActive;
    QPointer<QWidget> FOwner;
    TMainForm* FMainForm = nullptr;
    std::unique_ptr<Pending> pending_;
    QTimer* finishTimer_ = nullptr;
};

}  // namespace quenbal::shell
