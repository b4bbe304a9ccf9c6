#pragma once

#include <QDialog>
#include <memory>

class CMsgIni;
class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class Sesion;

// Ventana de bienvenida: título y mensaje de MsgConfig; se puede apagar desde aquí.
class frmInicioMensaje : public QDialog {
    Q_OBJECT
  public:
    explicit frmInicioMensaje(Sesion& sesion, QWidget* padre = nullptr);
    ~frmInicioMensaje() override;

    // Lee el mensaje; si no se puede, avisa y devuelve false.
    bool cargar();

    QCheckBox* chkNoMostrar() const { return chkNoMostrar_; }
    QPushButton* btnInicio() const { return btnInicio_; }
    QPushButton* btnAyuda() const { return btnAyuda_; }
    QString titulo() const;
    QString mensaje() const;

  public Q_SLOTS:
    void reject() override;

  private:
    void iniciar();
    void ayuda();

    Sesion& sesion_;
    std::unique_ptr<CMsgIni> msg_;
    QLabel* lblTitulo_;
    QLabel* lblSombra_;
    QTextEdit* lblMensaje_;
    QCheckBox* chkNoMostrar_;
    QPushButton* btnAyuda_;
    QPushButton* btnInicio_;
};
