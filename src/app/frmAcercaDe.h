#pragma once

#include <QDialog>

class QLabel;
class QTimer;
class Sesion;

// Ventana de inicio: corre el arranque mostrando una línea de estado por vez.
// Con comienzo=false es la ventana "Acerca de", que se cierra con una tecla o un clic.
class frmAcercaDe : public QDialog {
    Q_OBJECT
  public:
    frmAcercaDe(Sesion& sesion, QWidget* padre = nullptr);

    bool comienzo = true;
    QString lineaComando;
    // Resultado del arranque: false si la aplicación debe terminar.
    bool arranqueCorrecto() const { return correcto_; }
    QString estadoActual() const;
    QStringList estadosMostrados() const { return estados_; }
    QTimer* temporizador() const { return tmrAcercaDe_; }

  Q_SIGNALS:
    void contribuyenteCargado(const QString& razonSocial);

  protected:
    void showEvent(QShowEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void activar();
    void mostrarEstado(const QString& texto);
    void cerrarAcerca();

    Sesion& sesion_;
    QLabel* lblInicializando_;
    QLabel* lblDerechos_;
    QTimer* tmrAcercaDe_;
    QStringList estados_;
    bool correcto_ = false;
    bool activado_ = false;
};
