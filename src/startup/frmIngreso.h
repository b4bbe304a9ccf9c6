#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "services/Mensajes.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class frmIngreso;
}

// Ingreso al servidor de la oficina: usuario y contraseña, y el motivo del rechazo anterior.
class frmIngreso : public QDialog {
    Q_OBJECT
  public:
    frmIngreso(const QString& servidor, const QString& motivo, const QString& usuario,
               QWidget* padre = nullptr);
    ~frmIngreso() override;

    QLineEdit* txtUsuario() const;
    QLineEdit* txtContrasena() const;
    QLabel* lblMotivo() const;
    QPushButton* cmdAceptar() const;
    QPushButton* cmdCancelar() const;

  private:
    std::unique_ptr<Ui::frmIngreso> ui_;
};

// El pedido de ingreso de la aplicación: abre la ventana y la cierra. mostrar (de las pruebas)
// la ve abierta antes de esperar la respuesta.
class IngresoVentana : public PedidoIngreso {
  public:
    explicit IngresoVentana(QString servidor) : servidor_(std::move(servidor)) {}
    bool Pedir(const QString& motivo, QString& usuario, QString& contrasena) override;
    std::function<void(frmIngreso&)> mostrar;

  private:
    QString servidor_;
};
