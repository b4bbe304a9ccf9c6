#pragma once

#include <QGroupBox>
#include <QList>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace Ui {
class DomicilioParcela;
}

// El domicilio de una parcela: calle, número, "y 1/2", código postal, localidad, estado
// constructivo y actividad. Lo arman igual la carga y la verificación; cada una conserva sus
// diferencias de siempre, elegidas con la variante.
class DomicilioParcela : public QGroupBox {
    Q_OBJECT
  public:
    enum class Variante {
        // La carga: código postal en lista, estado en casillas (una parada de Tab), sin atajos
        // en los rótulos (Alt+A y las demás letras son de la barra).
        Carga,
        // La verificación: código postal escrito, estado en opciones, rótulos con atajos y
        // "y 1/2" como parada de Tab; la localidad se escribe.
        Verificacion,
    };

    DomicilioParcela(Variante variante, QWidget* padre);
    ~DomicilioParcela() override;

    QLineEdit* txtCalle() const;
    QLineEdit* txtNro() const;
    QCheckBox* chkMedio() const;
    // Sólo en la carga.
    QComboBox* cboCPostal() const;
    // Sólo en la verificación.
    QLineEdit* txtCPostal() const;
    QComboBox* cboLocalidad() const;
    // Baldío, Edificado, En Construcción: casillas en la carga, opciones en la verificación.
    const QList<QCheckBox*>& chkEstado() const { return chkEstado_; }
    const QList<QRadioButton*>& optEstado() const { return optEstado_; }
    // Si, No.
    const QList<QRadioButton*>& opActividad() const { return opActividad_; }

  protected:
    // Las letras del estado (B, E, C) y de la actividad (S, N) valen en el número, que sólo toma
    // cifras, y en los dos grupos (ahí también 1, 2, 3 y 1, 2), en las dos ventanas.
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    bool teclaDeDatos(QObject* objeto, int tecla);
    void marcarEstado(int indice);
    QList<QAbstractButton*> estados() const;

    std::unique_ptr<Ui::DomicilioParcela> ui_;
    QList<QCheckBox*> chkEstado_;
    QList<QRadioButton*> optEstado_;
    QList<QRadioButton*> opActividad_;
    Variante variante_;
};
