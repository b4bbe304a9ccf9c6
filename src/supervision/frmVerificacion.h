#pragma once

#include <QDialog>
#include <QList>
#include <QVariantMap>
#include <memory>

#include "supervision/SegundaCarga.h"

class DomicilioParcela;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class Sesion;

namespace Ui {
class frmVerificacion;
}

// Verificación por segunda carga: sortea la muestra del lote y muestra sus parcelas una por una
// con el domicilio en blanco, armado como en la ventana de carga. El verificador lo vuelve a
// cargar; lo que no coincide se pide otra vez sin mostrar lo guardado.
class frmVerificacion : public QDialog {
    Q_OBJECT
  public:
    frmVerificacion(Sesion& sesion, qint32 numero, QWidget* padre = nullptr);
    ~frmVerificacion() override;

    // Sortea una muestra nueva con el porcentaje elegido.
    void Sortear();
    // Compara lo cargado; si todo quedó resuelto, lo registra y pasa a la siguiente.
    void Aceptar();

    QSpinBox* spnPorcentaje() const;
    QLineEdit* txtCalle() const;
    QLineEdit* txtNro() const;
    QCheckBox* chkMedio() const;
    QLineEdit* txtCPostal() const;
    QComboBox* cboLocalidad() const;
    QRadioButton* optEstado(int i) const;
    QRadioButton* optActividad(int i) const;
    QLabel* lblParcela() const;
    QLabel* lblAviso() const;
    qsizetype Pendientes() const { return pendientes_.size(); }

  protected:
    void keyPressEvent(QKeyEvent* evento) override;

  private:
    void releer();
    void mostrarParcela();
    void limpiar(const QList<int>& campos);
    supervision::ValoresVerificados tecleados() const;

    Sesion& sesion_;
    qint32 numero_;
    QList<qint64> pendientes_;
    qint64 id_ = 0;
    QVariantMap leida_;
    std::unique_ptr<supervision::VerificacionParcela> verificacion_;

    std::unique_ptr<Ui::frmVerificacion> ui_;
    DomicilioParcela* domicilio_;
};
