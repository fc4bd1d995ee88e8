// The printer choice of the profile panel: "Impressora" over the system's printers and "Salvar em
// PDF", the active one marked. A choice holds from the next print on and is kept as "impressora" in
// Configuration.json (the file rewritten whole, on a background task) for the next runs.
#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "shell/elements.h"

namespace quenbal::screens {

class TPainelImpressora : public shell::TLayout {
    Q_OBJECT
  public:
    static constexpr int kTituloAltura = 24;
    static constexpr int kLinhaAltura = 40;
    static constexpr int kLinhaEspaco = 6;

    explicit TPainelImpressora(QWidget* parent = nullptr);

    // Lists the printers again (they may have changed since) and marks the active one.
    void Carregar();
    // Makes row `index` active (the printers in their order, then "Salvar em PDF") and saves it.
    void Escolher(int index);

    // The rows' titles, in order, and the marked row (-1: none, the system has no default printer).
    QStringList Titulos() const;
    int Marcada() const { return marcada_; }
    const QList<shell::TRectangle*>& Linhas() const { return linhas_; }
    // The height the title and every row take.
    int AlturaConteudo() const;
    // Called on the interface thread when a choice could not be saved (the choice holds for this
    // run); the message dialog says so by default.
    std::function<void()> OnNaoSalva;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Posicionar();
    void Marcar(int index);
    void Salvar(const QString& titulo);

    shell::TText* txTitulo = nullptr;
    shell::TVertScrollBox* vsLinhas = nullptr;
    QList<shell::TRectangle*> linhas_;
    int marcada_ = -1;
};

}  // namespace quenbal::screens
