#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class Sesion;
class frmListaDDJJ;

// Datos generales de la entidad: la primera ventana de trabajo, hija de la principal.
class frmDatosEmp : public QWidget {
    Q_OBJECT
  public:
    explicit frmDatosEmp(Sesion& sesion, QWidget* padre = nullptr);

    // Carga la ventana y la muestra dentro del área; nullptr si la carga falló (ya avisada).
    static frmDatosEmp* ejecutar(Sesion& sesion, QMdiArea* area,
                                 std::function<void()> terminarAplicacion);

    // Termina la aplicación sin pasar por el aviso de cierre.
    std::function<void()> terminarAplicacion;
    // Se llama con la lista de lotes ya armada, antes de abrirla.
    std::function<void(frmListaDDJJ&)> alAbrirLista;

    QAbstractButton* cmdDeposito() const { return cmdDeposito_; }
    QAbstractButton* cmdSalir() const { return cmdSalir_; }
    QLineEdit* txtRazonSoc() const { return txtRazonSoc_; }
    QLineEdit* txtCuitFor() const { return txtCuitFor_; }
    QMdiSubWindow* subVentana() const { return sub_; }

  private:
    bool cargar();
    void ingresar();
    void salir(QAbstractButton* boton);

    Sesion& sesion_;
    QAbstractButton* cmdDeposito_;
    QAbstractButton* cmdSalir_;
    QLineEdit* txtRazonSoc_;
    QLineEdit* txtCuitFor_;
    QMdiSubWindow* sub_ = nullptr;
    bool falloCarga_ = false;
};
