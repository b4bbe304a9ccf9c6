#pragma once

#include <QDialog>

class QLabel;
class Sesion;

// Aviso de cierre: mientras se ve, marca el cierre y cierra las tres bases.
class frmCerrando : public QDialog {
    Q_OBJECT
  public:
    frmCerrando(Sesion& sesion, const QIcon& icono, QWidget* padre = nullptr);
    QStringList textos() const;

  public Q_SLOTS:
    void reject() override;

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    void cerrarBases();

    Sesion& sesion_;
    QLabel* lblRespaldo_;
    QLabel* lblEspere_;
    bool activado_ = false;
};
