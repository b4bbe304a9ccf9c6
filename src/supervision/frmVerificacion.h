#pragma once

#include <QDialog>
#include <QList>
#include <QVariantMap>
#include <memory>

#include "supervision/SegundaCarga.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class Sesion;

// Verificación por segunda carga: sortea la muestra del lote y muestra sus parcelas una por una
// con el domicilio en blanco, armado como en la ventana de carga. El verificador lo vuelve a
// cargar; lo que no coincide se pide otra vez sin mostrar lo guardado.
class frmVerificacion : public QDialog {
    Q_OBJECT
  public:
    frmVerificacion(Sesion& sesion, qint32 numero, QWidget* padre = nullptr);

    // Sortea una muestra nueva con el porcentaje elegido.
    void Sortear();
    // Compara lo cargado; si todo quedó resuelto, lo registra y pasa a la siguiente.
    void Aceptar();

    QSpinBox* spnPorcentaje() const { return spnPorcentaje_; }
    QLineEdit* txtCalle() const { return txtCalle_; }
    QLineEdit* txtNro() const { return txtNro_; }
    QCheckBox* chkMedio() const { return chkMedio_; }
    QLineEdit* txtCPostal() const { return txtCPostal_; }
    QComboBox* cboLocalidad() const { return cboLocalidad_; }
    QRadioButton* optEstado(int i) const { return optEstado_.value(i); }
    QRadioButton* optActividad(int i) const { return optActividad_.value(i); }
    QLabel* lblParcela() const { return lblParcela_; }
    QLabel* lblAviso() const { return lblAviso_; }
    qsizetype Pendientes() const { return pendientes_.size(); }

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

    QSpinBox* spnPorcentaje_;
    QPushButton* cmdSortear_;
    QLabel* lblMuestra_;
    QLabel* lblParcela_;
    QWidget* fraDatos_;
    QLineEdit* txtCalle_;
    QLineEdit* txtNro_;
    QCheckBox* chkMedio_;
    QLineEdit* txtCPostal_;
    QComboBox* cboLocalidad_;
    QList<QRadioButton*> optEstado_;
    QList<QRadioButton*> optActividad_;
    QLabel* lblAviso_;
    QPushButton* cmdAceptar_;
};
